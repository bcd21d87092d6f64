// The request model's registration at start-up.
#pragma once

// Registers the texts of the report painter's request model and Sort/Group window with the
// program's string table. The program calls it at start-up.
namespace zolva::request {
void RegisterRequestTools();
}  // namespace zolva::request
