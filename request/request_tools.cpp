// The request model's texts, registered at start-up.
#include "request/request_tools.h"

#include "request/painter_warning.h"

namespace zolva::request {

void RegisterRequestTools()
{
    RegisterRequestStrings();
}

}  // namespace zolva::request
