technique T {
#include "zero.h"
}
