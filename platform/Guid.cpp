/*
 * Returns a new random UUID as upper-case text wrapped in braces.
 */
#include "platform/Guid.h"

#include <uuid/uuid.h>

namespace quillon {

std::string NewGuidString()
{
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_upper(id, text);
    return std::string("{") + text + "}";
}

} // namespace quillon
