import { bridgeTraffic } from "./invoke";

/** The bridge counts as quiet once no reply has come for this long and none is awaited… */
export const BRIDGE_QUIET_MS = 500;
/** …or once this long has passed, whatever is still awaited. */
export const BRIDGE_QUIET_LONGEST_WAIT_MS = 5000;

/**
 * Resolves once the bridge is quiet: what a view's going set off (the next view's load, its
 * replies parsed) has landed. A few seconds at the most, so that a long command holds nothing
 * back for long.
 */
export function whenBridgeQuiet(): Promise<void> {
  const giveUpAt = Date.now() + BRIDGE_QUIET_LONGEST_WAIT_MS;
  return new Promise((resolve) => {
    const check = () => {
      const { inFlight, lastSettledAt } = bridgeTraffic();
      const now = Date.now();
      const quietFor = now - lastSettledAt;
      if ((inFlight === 0 && quietFor >= BRIDGE_QUIET_MS) || now >= giveUpAt) return resolve();
      const wait = inFlight > 0 ? BRIDGE_QUIET_MS : BRIDGE_QUIET_MS - quietFor;
      setTimeout(check, Math.min(wait, giveUpAt - now));
    };
    check();
  });
}
