#include "messages/Composer.h"
