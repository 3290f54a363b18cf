#pragma once
// The floor a send through the program is measured against: one bare
// libcurl easy handle, its connection kept alive, posting envelopes one
// after the other with the program's own header lines, and nothing else
// (no worker threads, no event loop, no log lines or records).
#include "service/SoapTransport.h"
#include <QByteArray>
#include <QList>
#include <curl/curl.h>

class TCurlFloor {
public:
    explicit TCurlFloor(const TEndpoint& Endpoint);
    ~TCurlFloor();
    TCurlFloor(const TCurlFloor&) = delete;
    TCurlFloor& operator=(const TCurlFloor&) = delete;

    // One envelope; true when the service answered 200 and took the send
    // (result code 0). The first post makes the connection.
    bool Post(const QByteArray& Envelope);

private:
    TEndpoint FEndpoint;
    QByteArray FUrl;
    QByteArray FCaBundle;
    QByteArray FAnswer;
    CURL* FHandle = nullptr;
};

// The envelopes posted one after the other through a fresh handle: the
// wall time in seconds from the first post (its handshake included) to the
// last answer, or -1 when any of them failed.
double CurlFloorSeconds(const TEndpoint& Endpoint, const QList<QByteArray>& Envelopes);
