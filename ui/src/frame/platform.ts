/** Whether the page runs on macOS, by the browser's own platform and agent texts. */
export function isMacPlatform(nav: Pick<Navigator, "platform" | "userAgent"> = navigator): boolean {
  const agent = nav.userAgent.toLowerCase();
  return (
    nav.platform.toLowerCase().includes("mac") ||
    agent.includes("macintosh") ||
    agent.includes("mac os")
  );
}

/** Whether the page is inside the program's window rather than a plain browser. */
export function insideShell(): boolean {
  return !!window.webkit?.messageHandlers?.ipc;
}
