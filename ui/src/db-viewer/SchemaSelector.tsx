import { tabStore } from "../stores/tabStore";

export function SchemaSelector() {
  const schemas = tabStore((state) => state.schemas);
  const current = tabStore((state) => state.currentSchema);
  const setCurrentSchema = tabStore((state) => state.setCurrentSchema);
  if (schemas.length === 0) return null;
  return (
    <label className="viewer-select">
      <span className="viewer-select__label">Schema</span>
      <select
        aria-label="Schema"
        value={current ?? ""}
        onChange={(event) => setCurrentSchema(event.target.value)}
      >
        {schemas.map((name) => (
          <option key={name} value={name}>
            {name}
          </option>
        ))}
      </select>
    </label>
  );
}
