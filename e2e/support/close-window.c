/* Asks the program's main window to close as a window manager does: the WM_DELETE_WINDOW
   message of the ICCCM to every viewable top-level window named after the program
   ("dev.marovent.app") that is not a pop-up. Prints how many were asked. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) return 2;
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Window root, parent, *children = NULL;
  unsigned count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  int asked = 0;
  for (unsigned i = 0; i < count; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.override_redirect) continue;
    XClassHint hint;
    if (!XGetClassHint(display, children[i], &hint)) continue;
    int ours = hint.res_name && strcmp(hint.res_name, "dev.marovent.app") == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    if (!ours) continue;
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = children[i];
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)delete_window;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, children[i], False, NoEventMask, &event);
    asked++;
  }
  XFlush(display);
  printf("%d\n", asked);
  if (children) XFree(children);
  XCloseDisplay(display);
  return 0;
}
