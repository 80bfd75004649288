import type { ReactNode } from "react";
import { BoxesIcon, ClockIcon, DiagramIcon, HomeIcon, LayersIcon, SettingsIcon, WrenchIcon } from "../widgets/icons";
import type { RailEntry, WorkspaceView } from "../workspace/capabilities";
import { changesStore } from "../stores/changesStore";

const VIEW_ICONS: Record<WorkspaceView, ReactNode> = {
  "db-viewer": <LayersIcon />,
  queries: <ClockIcon />,
  "schema-visualizer": <DiagramIcon />,
  objects: <BoxesIcon />,
  tools: <WrenchIcon />,
};

export interface WorkspaceRailProps {
  entries: readonly RailEntry[];
  active: WorkspaceView;
  onSelect: (view: WorkspaceView) => void;
  onHome: () => void;
  onSettings: () => void;
}

function RailButton(props: { label: string; icon: ReactNode; current?: boolean; disabled?: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      className="viewer-rail__button"
      aria-label={props.label}
      title={props.label}
      aria-current={props.current ? "page" : undefined}
      disabled={props.disabled}
      onClick={props.onClick}
    >
      {props.icon}
    </button>
  );
}

/** The workspace's views the engine offers, then the way home and to the settings. */
export function WorkspaceRail({ entries, active, onSelect, onHome, onSettings }: WorkspaceRailProps) {
  // A commit holds its connection: leaving it waits until the commit ends.
  const committing = changesStore((state) => state.committing);
  return (
    <nav className="viewer-rail" aria-label="Workspace">
      {entries.map((entry) => (
        <RailButton
          key={entry.view}
          label={entry.label}
          icon={VIEW_ICONS[entry.view]}
          current={entry.view === active}
          onClick={() => onSelect(entry.view)}
        />
      ))}
      <div className="viewer-rail__spacer" />
      <RailButton label="Home" icon={<HomeIcon />} disabled={committing} onClick={onHome} />
      <RailButton label="Settings" icon={<SettingsIcon />} onClick={onSettings} />
    </nav>
  );
}
