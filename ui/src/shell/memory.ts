import { invoke } from "./invoke";

const RELEASE = "plugin:webview|release_memory";

const send = () => invoke<boolean>(RELEASE).catch(() => false);

let running: Promise<boolean> | null = null;
let next: Promise<boolean> | null = null;

/**
 * Asks the shell to give the page's memory back: a collection of the page's whole JavaScript
 * heap, then its process's free pages to the system. The page's engine collects only as the page
 * allocates, so call this once a view that held much is gone (the diagram left, tabs closed).
 * Resolves true once done, false where the shell cannot (without its web-process extension);
 * never rejects. A call while one runs is served by one more after it, shared by all such calls:
 * what they let go may still have been held when the running one began.
 */
export function releasePageMemory(): Promise<boolean> {
  if (!running) {
    running = send().finally(() => {
      running = null;
    });
    return running;
  }
  next ??= running.then(() => {
    next = null;
    return releasePageMemory();
  });
  return next;
}
