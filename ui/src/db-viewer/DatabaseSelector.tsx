import { tabStore } from "../stores/tabStore";
import { DatabaseIcon } from "../widgets/icons";

/** The explorer's choice of database; a change reconnects the viewer to it. */
export function DatabaseSelector() {
  const databases = tabStore((state) => state.databases);
  const current = tabStore((state) => state.currentDatabase);
  const setCurrentDatabase = tabStore((state) => state.setCurrentDatabase);
  if (databases.length === 0) return null;
  return (
    <label className="viewer-select">
      <DatabaseIcon size="0.9rem" />
      <select
        aria-label="Database"
        value={current ?? ""}
        onChange={(event) => setCurrentDatabase(event.target.value)}
      >
        {databases.map((name) => (
          <option key={name} value={name}>
            {name}
          </option>
        ))}
      </select>
    </label>
  );
}
