// Answers the program's native file dialog the way a user would: waits for a new top-level
// window, focuses it, types Ctrl+L (open) or Ctrl+A (save) and the path, then Enter.
// Start it before the dialog opens. Usage: answer-file-dialog open|save PATH [SECONDS]
// SECONDS 0 waits for the dialog for as long as it takes: the caller then stops the helper
// itself once it knows no dialog will come.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// The top-level windows on screen now. Override-redirect windows (tooltips, menus, popups) are
// never the dialog: one that shows and hides at the wrong moment would be focused after it left.
static int viewable(Display* d, Window* out, int max) {
  Window root, parent, *children = NULL;
  unsigned int n = 0;
  int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && count < max; i++) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && !a.override_redirect)
      out[count++] = children[i];
  }
  if (children) XFree(children);
  return count;
}

// A window on screen now that was not on screen the last time we looked: the dialog. Windows
// that left the screen are forgotten, so a window that closes late (the previous dialog) or is
// shown again counts as new when it comes back.
static Window new_window(Display* d, Window* seen, int* seen_count) {
  Window now[256];
  int n = viewable(d, now, 256);
  Window found = 0;
  for (int i = n - 1; i >= 0 && !found; i--) {
    int known = 0;
    for (int j = 0; j < *seen_count && !known; j++) known = seen[j] == now[i];
    if (!known) found = now[i];
  }
  memcpy(seen, now, sizeof(Window) * (size_t)n);
  *seen_count = n;
  return found;
}

// A window that left the screen between being found and being focused gives an X error; the
// error is noted instead of ending the program, and the search goes on.
static int x_failed = 0;

// A window that could not be focused is looked at again on the next pass, if it is still there.
static void forget(Window* seen, int* seen_count, Window w) {
  for (int i = 0; i < *seen_count; i++)
    if (seen[i] == w) seen[i--] = seen[--*seen_count];
}
static int note_error(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  x_failed = 1;
  return 0;
}

static int still_viewable(Display* d, Window w) {
  XWindowAttributes a;
  x_failed = 0;
  int ok = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  XSync(d, False);
  return ok && !x_failed;
}

static void tap(Display* d, KeySym sym, int ctrl) {
  KeyCode code = XKeysymToKeycode(d, sym);
  KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  KeyCode control = XKeysymToKeycode(d, XK_Control_L);
  int shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
  if (ctrl) XTestFakeKeyEvent(d, control, True, 0);
  if (shifted) XTestFakeKeyEvent(d, shift, True, 0);
  XTestFakeKeyEvent(d, code, True, 0);
  XTestFakeKeyEvent(d, code, False, 0);
  if (shifted) XTestFakeKeyEvent(d, shift, False, 0);
  if (ctrl) XTestFakeKeyEvent(d, control, False, 0);
  XSync(d, False);
  usleep(40000);  // the location bar completes as it goes: give it each key in turn
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  // How long to wait for the dialog: 60 s (a loaded machine takes tens of seconds to open the
  // chooser), the seconds given after the path, or (0) without end.
  int seconds = argc == 4 ? atoi(argv[3]) : 60;
  int tries_left = seconds > 0 ? seconds * 20 : -1;
  Display* d = XOpenDisplay(NULL);
  if (!d) return 3;
  Window seen[256];
  int seen_count = viewable(d, seen, 256);
  XSetErrorHandler(note_error);
  Window dialog = 0;
  for (int tries = 0; (tries_left < 0 || tries < tries_left) && !dialog; tries++) {
    dialog = new_window(d, seen, &seen_count);
    if (!dialog) {
      usleep(50000);
      continue;
    }
    usleep(500000);  // let the chooser finish laying out and take its initial focus
    if (!still_viewable(d, dialog)) {
      forget(seen, &seen_count, dialog);
      dialog = 0;
      continue;
    }
    x_failed = 0;
    XRaiseWindow(d, dialog);
    XSetInputFocus(d, dialog, RevertToParent, CurrentTime);
    XSync(d, False);
    if (x_failed) {
      forget(seen, &seen_count, dialog);
      dialog = 0;
    }
  }
  if (!dialog) return 4;
  usleep(200000);
  int saving = strcmp(argv[1], "save") == 0;
  tap(d, saving ? XK_a : XK_l, 1);
  for (const char* c = argv[2]; *c; c++) {
    char name[2] = {*c, 0};
    KeySym sym = *c == '/' ? XK_slash : *c == '.' ? XK_period : *c == '-' ? XK_minus : *c == '_' ? XK_underscore : XStringToKeysym(name);
    tap(d, sym, 0);
  }
  usleep(700000);
  tap(d, XK_Return, 0);
  XCloseDisplay(d);
  return 0;
}
