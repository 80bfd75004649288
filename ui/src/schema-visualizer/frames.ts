/**
 * Resolves once the window has painted its next frame: a frame's callbacks run before its
 * paint, and a message posted from one arrives after it. A timer alone could run before the
 * paint.
 */
export const afterNextPaint = () =>
  new Promise<void>((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        // An entangled port with a listener lives on, with all it holds: a large diagram's
        // build pauses thousands of times.
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    }),
  );
