// A stand-in for a program that loads a library showing dialogs: shows a
// message box of its own, then has the library show one, and prints both
// answers ("<program> <library>").
//   view_probe <library> environment             the view the environment chooses
//   view_probe <library> installed <transcript>  a scripted view it installs itself
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "ui/message_box.h"
#include "ui/scripted_view.h"
#include "ui/view.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::unique_ptr<kst::ui::ScriptedView> installed;
  if (std::strcmp(argv[2], "installed") == 0 && argc == 4) {
    installed = std::make_unique<kst::ui::ScriptedView>("* => IDYES\n* => IDNO\n", argv[3]);
    kst::ui::SetView(installed.get());
  } else if (std::strcmp(argv[2], "environment") != 0) {
    return 2;
  }
  const int own = kst::ui::MessageBox(0, "asked by the program", "Question", kst::ui::MB_YESNO);
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 3;
  }
  using AskFn = int (*)(const char*);
  auto ask = reinterpret_cast<AskFn>(dlsym(library, "AskFromLibrary"));
  if (ask == nullptr) return 4;
  const int theirs = ask("asked by the library");
  kst::ui::SetView(nullptr);
  std::printf("%d %d\n", own, theirs);
  return 0;
}
