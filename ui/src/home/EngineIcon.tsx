import { DatabaseIcon, FileIcon, LayersIcon } from "../widgets/icons";
import { engineInfo } from "../engines";

/** A tile in the engine's brand colour; an unknown engine gets a question mark. */
export function EngineIcon({ dbType, size = "md" }: { dbType: string; size?: "sm" | "md" }) {
  const info = engineInfo(dbType);
  const glyph = size === "sm" ? "0.8rem" : "1.15rem";
  return (
    <span
      className={`home-engine-icon home-engine-icon--${size}`}
      style={info ? { background: info.color } : undefined}
      aria-hidden="true"
    >
      {!info ? (
        <span className="home-engine-icon__unknown">?</span>
      ) : dbType === "redis" ? (
        <LayersIcon size={glyph} />
      ) : dbType === "sqlite" ? (
        <FileIcon size={glyph} />
      ) : (
        <DatabaseIcon size={glyph} />
      )}
    </span>
  );
}
