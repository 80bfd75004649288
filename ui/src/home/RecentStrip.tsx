import type { Connection } from "../api/types";
import { ClockIcon } from "../widgets/icons";
import { EngineIcon } from "./EngineIcon";

export const RECENT_SHOWN = 8;

/** One-click pills for the connections opened last. */
export function RecentStrip({ recent, onOpen }: { recent: readonly Connection[]; onOpen: (c: Connection) => void }) {
  return (
    <section className="home-recent" aria-label="Recent">
      <h2 className="home-section-heading">
        <ClockIcon size="0.9rem" />
        <span>Recent</span>
      </h2>
      <div className="home-recent__row">
        {recent.slice(0, RECENT_SHOWN).map((connection) => (
          <button
            key={connection.id}
            type="button"
            className="home-recent__pill"
            onClick={() => onOpen(connection)}
          >
            <EngineIcon dbType={connection.db_type} size="sm" />
            <span className="home-recent__name">{connection.name}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
