import { tabStore } from "../stores/tabStore";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { workspaceStore } from "../stores/workspaceStore";

/** Shows the chosen schema's tables: sets it current and reloads the lists for it. */
export function chooseSchema(connectionId: string, schema: string): void {
  workspaceStore.getState().setCurrentSchema(schema);
  void workspaceStore.getState().refreshTree(schema);
}

export function SchemaPicker({ connectionId }: { connectionId: string }) {
  const schemas = workspaceStore((state) => state.schemas);
  const current = workspaceStore((state) => state.currentSchema);
  const loading = workspaceStore((state) => state.schemaTreeLoading);
  return (
    <ChoiceSelect
      className="viewer-picker"
      aria-label="Select schema"
      value={loading ? "" : (current ?? "")}
      disabled={loading}
      onChoose={(schema) => chooseSchema(connectionId, schema)}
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
    </ChoiceSelect>
  );
}
