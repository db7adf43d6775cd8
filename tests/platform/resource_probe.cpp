// A program that the resource tests run, as a copy with blocks of data
// appended to it. Its arguments are pairs of a type and a name; for each
// pair it prints what getResources finds:
//   <type>/<name>: <count>
//   module <data>        one line per resource, in the order found
//   appended <data>
// Its own module resources are tests/fixtures/resource_probe.ixo. With the
// single argument --icon it prints the executable's module icon as the
// host finds it: "icon <width> <first pixel, hex>", or "no icon".
#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/resource.h"
#include "win32/gui/icons.h"
#include "win32/unicode.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--icon") {
    ixo::installIconResourceReader();
    win32::gui::IconView view;
    if (!win32::gui::readIcon(ixo::getModuleIcon(GetModuleHandleW(nullptr)), view)) return std::puts("no icon"), 0;
    std::printf("icon %d %08x\n", view.width, view.at(0, 0));
    return 0;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    std::u16string type = win32::toUtf16(argv[i]);
    std::u16string name = win32::toUtf16(argv[i + 1]);
    ixo::RefVector found;
    int32_t count = ixo::getResources(name.c_str(), type.c_str(), GetModuleHandleW(nullptr), found);
    std::printf("%s/%s: %d\n", argv[i], argv[i + 1], count);
    for (int32_t j = 0; j < found.length; ++j) {
      auto* resource = static_cast<ixo::ResourceData*>(found.items()[j]);
      const char* kind = dynamic_cast<ixo::Win32Resource*>(resource) != nullptr ? "module" : "appended";
      std::printf("%s %.*s\n", kind, resource->size(), reinterpret_cast<const char*>(resource->data()));
    }
  }
  return 0;
}
