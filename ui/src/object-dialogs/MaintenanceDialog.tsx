import { useEffect, useRef, useState } from "react";
import type { MaintenanceAction, TableInfo } from "../api/types";
import { Modal } from "../widgets/Modal";
import { SpinnerIcon } from "../widgets/icons";
import "./objectDialogs.css";
import { actionWord, LOCK_NOTES, runMaintenanceReported, type MaintenanceOutcome } from "./maintenance";

export interface MaintenanceDialogProps {
  connectionId: string;
  table: TableInfo;
  action: MaintenanceAction;
  onClose: () => void;
}

/** Confirms a maintenance statement with its lock note, runs it, and shows how it went. */
export function MaintenanceDialog({ connectionId, table, action, onClose }: MaintenanceDialogProps) {
  const [running, setRunning] = useState(false);
  const [outcome, setOutcome] = useState<MaintenanceOutcome | null>(null);
  const open = useRef(true);
  useEffect(
    () => () => {
      open.current = false;
    },
    [],
  );
  const run = () => {
    setOutcome(null);
    setRunning(true);
    void runMaintenanceReported(connectionId, table.schema, table.name, action).then((result) => {
      if (!open.current) return;
      setRunning(false);
      setOutcome(result);
    });
  };
  const title =
    outcome === null
      ? `${actionWord(action)}: ${table.schema}.${table.name}`
      : outcome.ok
        ? "Maintenance Complete"
        : "Maintenance Failed";
  return (
    <Modal
      title={title}
      onClose={onClose}
      width="narrow"
      footer={
        <>
          <button type="button" className="btn" disabled={running} onClick={onClose}>
            {outcome === null ? "Cancel" : "Close"}
          </button>
          {outcome === null && (
            <button type="button" className={`btn ${action === "reindex" ? "btn--danger" : "btn--primary"}`} disabled={running} onClick={run}>
              {running ? "Running…" : actionWord(action)}
            </button>
          )}
        </>
      }
    >
      {outcome !== null ? (
        <p className={outcome.ok ? "maintenance-dialog__done" : "maintenance-dialog__failed"}>{outcome.text}</p>
      ) : running ? (
        <p className="maintenance-dialog__running" role="status">
          <SpinnerIcon size="0.9rem" className="spin" /> Running {action}…
        </p>
      ) : (
        <p>{LOCK_NOTES[action]}</p>
      )}
    </Modal>
  );
}
