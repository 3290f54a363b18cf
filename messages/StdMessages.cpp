#include "messages/StdMessages.h"
