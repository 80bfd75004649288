import { changesStore } from "../stores/changesStore";
import { workspaceStore } from "../stores/workspaceStore";
import { ChoiceSelect } from "../widgets/ChoiceSelect";

/** The choice of database; a change reconnects the workspace to it. */
export function DatabasePicker() {
  const databases = workspaceStore((state) => state.databases);
  const current = workspaceStore((state) => state.currentDatabase);
  const setCurrentDatabase = workspaceStore((state) => state.setCurrentDatabase);
  // A commit holds its database: the queue's changes must reach the one they were staged on.
  const committing = changesStore((state) => state.committing);
  return (
    <ChoiceSelect
      className="viewer-picker"
      aria-label="Select database"
      value={current ?? ""}
      disabled={committing}
      onChoose={setCurrentDatabase}
    >
      {current === null && (
        <option value="" disabled>
          Select database
        </option>
      )}
      {databases.map((name) => (
        <option key={name} value={name}>
          {name}
        </option>
      ))}
    </ChoiceSelect>
  );
}
