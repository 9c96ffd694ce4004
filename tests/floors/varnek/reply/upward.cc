// A reply file that reaches up into the session: the floor check refuses it.
#include "varnek/reply/packet.h"
#include "varnek/run/run.h"
#include "varnek/session/policy.h"
