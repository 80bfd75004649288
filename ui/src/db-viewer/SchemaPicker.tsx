import { tabStore } from "../stores/tabStore";

/** Shows the chosen schema's tables: sets it current and reloads the lists for it. */
export function chooseSchema(connectionId: string, schema: string): void {
  tabStore.getState().setCurrentSchema(schema);
  void tabStore.getState().refreshTree(connectionId, schema);
}

export function SchemaPicker({ connectionId }: { connectionId: string }) {
  const schemas = tabStore((state) => state.schemas);
  const current = tabStore((state) => state.currentSchema);
  const loading = tabStore((state) => state.schemaTreeLoading);
  return (
    <select
      className="viewer-picker"
      aria-label="Select schema"
      value={loading ? "" : (current ?? "")}
      disabled={loading}
      onChange={(event) => chooseSchema(connectionId, event.target.value)}
    >
      {loading ? (
        <option value="">Loading…</option>
      ) : (
        <>
          {current === null && (
            <option value="" disabled>
              Select schema
            </option>
          )}
          {schemas.map((name) => (
            <option key={name} value={name}>
              {name}
            </option>
          ))}
        </>
      )}
    </select>
  );
}
