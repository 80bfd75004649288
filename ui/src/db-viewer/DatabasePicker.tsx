import { tabStore } from "../stores/tabStore";

/** The choice of database; a change reconnects the workspace to it. */
export function DatabasePicker() {
  const databases = tabStore((state) => state.databases);
  const current = tabStore((state) => state.currentDatabase);
  const setCurrentDatabase = tabStore((state) => state.setCurrentDatabase);
  return (
    <select
      className="viewer-picker"
      aria-label="Select database"
      value={current ?? ""}
      onChange={(event) => setCurrentDatabase(event.target.value)}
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
    </select>
  );
}
