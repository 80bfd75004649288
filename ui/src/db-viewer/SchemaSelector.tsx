import { useTabStore } from "../stores/tabStore";

export function SchemaSelector() {
  const schemas = useTabStore((state) => state.schemas);
  const current = useTabStore((state) => state.currentSchema);
  const setCurrentSchema = useTabStore((state) => state.setCurrentSchema);
  if (schemas.length === 0) return null;
  return (
    <label className="dbv-select">
      <span className="dbv-select__label">Schema</span>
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
