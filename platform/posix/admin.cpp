#include "platform/admin.h"

namespace platform {

bool is_admin() { return false; }

}  // namespace platform
