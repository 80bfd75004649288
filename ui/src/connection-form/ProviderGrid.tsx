import { PROVIDER_GUIDES, PROVIDER_TILES, type ProviderTile } from "./providers";

// Brand colours and a short mark for each tile's badge.
const MARKS: Readonly<Record<string, { mark: string; color: string }>> = {
  postgresql: { mark: "Pg", color: "#4169E1" },
  mysql: { mark: "My", color: "#4479A1" },
  mariadb: { mark: "Ma", color: "#003545" },
  sqlite: { mark: "Sq", color: "#003B57" },
  redis: { mark: "Rd", color: "#FF4438" },
  supabase: { mark: "Sb", color: "#3ECF8E" },
  neon: { mark: "Ne", color: "#00C2A8" },
  planetscale: { mark: "Ps", color: "#52525b" },
};

export function ProviderMark({ id }: { id: string }) {
  const mark = MARKS[id] ?? { mark: "?", color: "#71717a" };
  return (
    <span className="cf-mark" style={{ background: mark.color }} aria-hidden="true">
      {mark.mark}
    </span>
  );
}

export function ProviderGrid({ onPick }: { onPick: (tile: ProviderTile) => void }) {
  return (
    <div className="cf-providers">
      {PROVIDER_TILES.map((tile) => (
        <button key={tile.id} type="button" className="cf-provider" onClick={() => onPick(tile)}>
          <ProviderMark id={tile.id} />
          <span className="cf-provider__text">
            <span className="cf-provider__label">{tile.label}</span>
            {tile.managed && (
              <span className="cf-provider__blurb">
                {PROVIDER_GUIDES[tile.id as keyof typeof PROVIDER_GUIDES].blurb}
              </span>
            )}
          </span>
        </button>
      ))}
    </div>
  );
}
