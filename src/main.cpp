#include <gtk/gtk.h>

#include <cstdio>

#include "app/command_table.hpp"
#include "app/startup.hpp"
#include "shell/helper_reaper.hpp"
#include "shell/shell.hpp"
#include "shell/startup_trace.hpp"
#include "shell/web_view_settings.hpp"
#include "util/app_identity.hpp"

namespace marovent {
namespace {

// Brings the program up and hands the main thread to the window's event loop.
int run(int argc, char** argv) {
  // While the program is still one thread, before anything is loaded or started.
  shell::start_helper_reaper();
  shell::trace_milestone("process-start");
  shell::tune_web_process_environment();
  install_crypto_provider();
  // The window's class (WM_CLASS on X11, the application id on Wayland) is the name of the
  // installed desktop entry, so that launchers and task lists put the window under it.
  g_set_prgname(kAppIdentifier);
  g_set_application_name(kProductName);
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("failed to build the application: cannot open the display\n", stderr);
    return 1;
  }
  // After the initialisation, which derives the class from the name, capitalised.
  gdk_set_program_class(kAppIdentifier);
  shell::trace_milestone("gtk-ready");
  static const Registry registry = build_command_table();
  auto shell = shell::Shell::start({
      .registry = &registry,
      .assets = &shell::ui_assets(),
      .setup = app_setup,
      .on_run_event = on_run_event,
  });
  if (!shell) {
    std::fprintf(stderr, "Failed to setup app: %s\n", shell.error().c_str());
    return 1;
  }
  (*shell)->run_loop();
  return 0;
}

}  // namespace
}  // namespace marovent

int main(int argc, char** argv) {
  return marovent::run(argc, argv);
}
