/* Prints how many of the program's pop-up windows (tooltips, menus: viewable,
   override-redirect top-level windows of class "Marovent") the X display shows. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) return 2;
  Window root, parent, *children = NULL;
  unsigned count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  int shown = 0;
  for (unsigned i = 0; i < count; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || !attributes.override_redirect) continue;
    XClassHint hint;
    if (!XGetClassHint(display, children[i], &hint)) continue;
    if (hint.res_class && strcmp(hint.res_class, "Marovent") == 0) shown++;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  printf("%d\n", shown);
  if (children) XFree(children);
  XCloseDisplay(display);
  return 0;
}
