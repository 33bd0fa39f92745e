#include "run/settings.h"

namespace kavlo {

Settings settings;

}  // namespace kavlo
