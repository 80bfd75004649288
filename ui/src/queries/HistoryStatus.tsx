import type { QueryHistoryEntry } from "../api/types";
import { historyStatusParts } from "./queryLists";

export function HistoryStatus({ entry }: { entry: QueryHistoryEntry }) {
  const parts = historyStatusParts(entry);
  if (parts.length === 0) return null;
  return (
    <span className={entry.status === "error" ? "query-entry__status query-entry__status--error" : "query-entry__status"}>
      {parts.map((part) => (
        <span key={part}>{part}</span>
      ))}
    </span>
  );
}
