#include "messages/SendRequest.h"
