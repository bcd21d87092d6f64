// The request model's texts, registered at start-up.
#include "request/request_tools.h"

#include "request/painter_warning.h"

void RegisterRequestTools()
{
    zolva::request::RegisterRequestStrings();
}
