/** What a diff compared: the source connection and schema, and the target's schema. */
export interface DiffPair {
  sourceId: string;
  sourceSchema: string;
  targetSchema: string;
}

// The last pair of each open connection, kept while the program runs: the tool opens on it again.
const lastPairs = new Map<string, DiffPair>();

export const lastPair = (targetId: string): DiffPair | undefined => lastPairs.get(targetId);

export function rememberPair(targetId: string, pair: DiffPair): void {
  lastPairs.set(targetId, pair);
}

/** Every pair forgotten, as at page load. */
export const forgetPairs = () => lastPairs.clear();
