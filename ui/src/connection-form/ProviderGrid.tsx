import { inkOn } from "../styles/contrast";
import { PROVIDER_GUIDES, PROVIDER_TILES, type ProviderTile } from "./providers";

export function ProviderMark({ id }: { id: string }) {
  const mark = PROVIDER_TILES.find((tile) => tile.id === id) ?? { mark: "?", color: "#71717a" };
  return (
    <span className="cf-mark" style={{ background: mark.color, color: inkOn(mark.color) }} aria-hidden="true">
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
