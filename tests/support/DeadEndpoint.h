#pragma once
#include "service/SoapTransport.h"

// Nothing listens on port 1 of the loopback address: a request fails at once.
inline TEndpoint DeadEndpoint()
{
    TEndpoint E;
    E.Host = "127.0.0.1";
    E.Port = 1;
    return E;
}
