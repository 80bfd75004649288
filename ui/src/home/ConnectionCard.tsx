import { memo, useState, type MouseEvent } from "react";
import type { Connection, Tag } from "../api/types";
import { CheckIcon, GripIcon, StarIcon } from "../widgets/icons";
import { ConnectionActions } from "./ConnectionActions";
import { EngineIcon } from "./EngineIcon";
import { engineInfo, environmentInfo } from "../engines";
import { TagChip } from "./TagChip";
import { useStatusCheck } from "./useStatusCheck";

export interface ConnectionCardProps {
  connection: Connection;
  tagsById: ReadonlyMap<string, Tag>;
  selected: boolean;
  selectionActive: boolean;
  dragging: boolean;
  onOpen: (connection: Connection) => void;
  onToggleSelect: (id: string) => void;
  onToggleTag: (tagId: string) => void;
  onDragStart: (event: MouseEvent, connectionId: string) => void;
  onEdit: (connection: Connection) => void;
  onDelete: (connection: Connection) => void;
}

function address(connection: Connection): string {
  return connection.port !== null ? `${connection.host}:${connection.port}` : connection.host;
}

/** One saved connection; a click opens it, or toggles it while a selection exists. */
export const ConnectionCard = memo(function ConnectionCard(props: ConnectionCardProps) {
  const { connection, tagsById, selected, selectionActive, dragging } = props;
  const { status, start } = useStatusCheck(connection);
  const [menuOpen, setMenuOpen] = useState(false);
  const environment = environmentInfo(connection.environment);
  const tags = connection.tag_ids.flatMap((id) => {
    const tag = tagsById.get(id);
    return tag ? [tag] : [];
  });
  const classes = ["home-card", "home-connection-card"];
  if (selected) classes.push("home-card--selected");
  if (dragging) classes.push("home-card--dragging");
  if (menuOpen) classes.push("home-card--menu-open");

  return (
    <div
      className={classes.join(" ")}
      data-connection-id={connection.id}
      role="button"
      tabIndex={0}
      aria-label={connection.name}
      aria-pressed={selectionActive ? selected : undefined}
      onClick={() => (selectionActive ? props.onToggleSelect(connection.id) : props.onOpen(connection))}
      onKeyDown={(event) => {
        if (event.target === event.currentTarget && (event.key === "Enter" || event.key === " ")) {
          event.preventDefault();
          props.onOpen(connection);
        }
      }}
    >
      <button
        type="button"
        className="home-card__select"
        role="checkbox"
        aria-checked={selected}
        aria-label={`Select ${connection.name}`}
        onClick={(event) => {
          event.stopPropagation();
          props.onToggleSelect(connection.id);
        }}
      >
        {selected && <CheckIcon size="0.75rem" />}
      </button>
      <div className="home-card__corner">
        <ConnectionActions
          connection={connection}
          status={status}
          onCheck={start}
          onEdit={props.onEdit}
          onDelete={props.onDelete}
          onOpenChange={setMenuOpen}
        />
        <button
          type="button"
          className="icon-button home-card__grip"
          aria-label="Drag to move connection"
          onClick={(event) => event.stopPropagation()}
          onMouseDown={(event) => {
            if (event.button !== 0) return;
            event.stopPropagation();
            props.onDragStart(event, connection.id);
          }}
        >
          <GripIcon size="1rem" />
        </button>
      </div>
      <div className="home-connection-card__head">
        <EngineIcon dbType={connection.db_type} />
        <div className="home-connection-card__title">
          <div className="home-connection-card__name">
            {connection.favorite && <StarIcon size="0.8rem" filled className="home-connection-card__star" />}
            <span>{connection.name}</span>
          </div>
          <div className="home-connection-card__meta">
            <span>{engineInfo(connection.db_type)?.label ?? connection.db_type}</span>
            {environment && (
              <span className={`home-env-badge home-env-badge--${environment.tone}`}>{environment.label}</span>
            )}
          </div>
        </div>
      </div>
      <div className="home-connection-card__address">
        {address(connection)}
      </div>
      <div className="home-card__tags">
        {tags.map((tag) => (
          <TagChip
            key={tag.id}
            tag={tag}
            onClick={() => {
              props.onToggleTag(tag.id);
            }}
          />
        ))}
      </div>
    </div>
  );
});
