#include "mail/id_exception.h"
