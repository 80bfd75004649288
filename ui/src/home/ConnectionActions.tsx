import { useCallback, useRef, useState } from "react";
import type { Connection } from "../api/types";
import { catalogStore } from "../stores/catalogStore";
import { copyText } from "../widgets/copyText";
import {
  ChevronDownIcon,
  ChevronRightIcon,
  CopyIcon,
  EditIcon,
  LinkIcon,
  MoreIcon,
  PulseIcon,
  SpinnerIcon,
  StarIcon,
  TrashIcon,
} from "../widgets/icons";
import { MenuItem, MenuSeparator } from "../widgets/Menu";
import { moveMenuFocus, useFirstItemFocus } from "../widgets/menuKeys";
import { useEscapeKey, useOutsidePress } from "../widgets/useOutsidePress";
import { buildConnectionUrl } from "../engines";
import type { Status } from "./useStatusCheck";

export interface ConnectionActionsProps {
  connection: Connection;
  status: Status;
  onCheck: () => void;
  onEdit: (connection: Connection) => void;
  onDelete: (connection: Connection) => void;
  onOpenChange: (open: boolean) => void;
}

const ignore = () => {};

function StatusLine({ status, onCheck }: { status: Status; onCheck: () => void }) {
  let content;
  let icon = <PulseIcon size="0.95rem" />;
  let className = "menu__item home-status-line";
  switch (status.state) {
    case "idle":
      content = "Test connection";
      break;
    case "checking":
      content = "Testing…";
      icon = <SpinnerIcon size="0.95rem" />;
      break;
    case "online":
      content = status.details ? `Online · ${status.details}` : "Online";
      className += " home-status-line--online";
      break;
    case "offline":
      content = status.details;
      className += " home-status-line--offline";
      break;
  }
  return (
    <button type="button" role="menuitem" className={className} onClick={onCheck} data-status={status.state}>
      <span className="menu__icon">{icon}</span>
      <span className="menu__label home-status-line__text">{content}</span>
    </button>
  );
}

/** The card's "…" menu: favourite, status check, copy URL and the manage entries. */
export function ConnectionActions({ connection, status, onCheck, onEdit, onDelete, onOpenChange }: ConnectionActionsProps) {
  const [open, setOpenState] = useState(false);
  const [manageOpen, setManageOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  useFirstItemFocus(panel, open);
  const setOpen = useCallback(
    (value: boolean) => {
      setOpenState(value);
      if (!value) setManageOpen(false);
      onOpenChange(value);
    },
    [onOpenChange],
  );
  const close = useCallback(() => setOpen(false), [setOpen]);
  useOutsidePress(ref, open, close);

  const escape = useCallback(() => {
    close();
    trigger.current?.focus();
  }, [close]);
  useEscapeKey(open, escape);

  // A choice gives the focus back to the button: a dialog it opens returns the focus there.
  const then = (action: () => unknown) => () => {
    close();
    trigger.current?.focus();
    void action();
  };

  // Started within the press itself: the password is read while the clipboard waits.
  const copyUrl = (withPassword: boolean) => {
    if (!withPassword) return copyText(buildConnectionUrl(connection, null));
    const password = catalogStore
      .getState()
      .getConnectionPassword(connection.id)
      .catch(() => null);
    return copyText(password.then((known) => buildConnectionUrl(connection, known)));
  };

  return (
    <div className="home-card-actions" ref={ref} onClick={(event) => event.stopPropagation()}>
      <button
        ref={trigger}
        type="button"
        className="icon-button home-card-actions__trigger"
        aria-label="Connection actions"
        aria-haspopup="menu"
        aria-expanded={open}
        data-open={open || undefined}
        onClick={() => setOpen(!open)}
      >
        <MoreIcon size="1rem" />
      </button>
      {open && (
        <div ref={panel} className="menu__panel menu__panel--end home-card-actions__panel" role="menu" onKeyDown={moveMenuFocus}>
          <MenuItem
            icon={<StarIcon size="0.95rem" filled={connection.favorite} />}
            onSelect={then(() => catalogStore.getState().toggleFavorite(connection.id).catch(ignore))}
          >
            {connection.favorite ? "Remove from favorites" : "Add to favorites"}
          </MenuItem>
          <StatusLine status={status} onCheck={onCheck} />
          <MenuSeparator />
          <MenuItem icon={<LinkIcon size="0.95rem" />} onSelect={then(() => copyUrl(true))}>
            Copy connection URL
          </MenuItem>
          <MenuItem icon={<LinkIcon size="0.95rem" />} onSelect={then(() => copyUrl(false))}>
            Copy connection URL (no password)
          </MenuItem>
          <MenuSeparator />
          <button
            type="button"
            role="menuitem"
            className="menu__item"
            aria-expanded={manageOpen}
            onClick={() => setManageOpen((was) => !was)}
          >
            <span className="menu__icon">{manageOpen ? <ChevronDownIcon size="0.95rem" /> : <ChevronRightIcon size="0.95rem" />}</span>
            <span className="menu__label">Manage</span>
          </button>
          {manageOpen && (
            <div className="menu__sublist">
              <MenuItem icon={<EditIcon size="0.95rem" />} onSelect={then(() => onEdit(connection))}>
                Edit…
              </MenuItem>
              <MenuItem
                icon={<CopyIcon size="0.95rem" />}
                onSelect={then(() =>
                  catalogStore
                    .getState()
                    .duplicateConnection(connection.id)
                    .catch((error) => console.error("Failed to duplicate connection:", error)),
                )}
              >
                Duplicate
              </MenuItem>
              <MenuItem danger icon={<TrashIcon size="0.95rem" />} onSelect={then(() => onDelete(connection))}>
                Delete…
              </MenuItem>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
