import { useEffect, useRef, useState } from "react";
import * as api from "../api";
import type { ExportFormat } from "../api/types";
import { saveDialog } from "../shell/dialog";
import { errorText } from "../shell/errorText";
import { listen } from "../shell/events";
import { Modal } from "../widgets/Modal";
import { ExportJobTracker, type ExportProgressEvent } from "./exportProgress";
import { defaultExportFileName, EXPORT_FORMATS, exportFileFilter } from "./exportTarget";
import "./exportDialog.css";

export interface ExportDialogProps {
  connectionId: string;
  /** The statement whose whole result is written. */
  query: string;
  onClose: () => void;
}

interface Outcome {
  rowsWritten: number | null;
  error: string | null;
}

const NO_OUTCOME: Outcome = { rowsWritten: null, error: null };

/** Streams the complete result of one query to a file the user picks. */
export function ExportDialog({ connectionId, query, onClose }: ExportDialogProps) {
  const [format, setFormat] = useState<ExportFormat>("csv");
  const [path, setPath] = useState("");
  const [running, setRunning] = useState(false);
  const [rows, setRows] = useState<number | null>(null);
  const [outcome, setOutcome] = useState<Outcome>(NO_OUTCOME);
  const tracker = useRef(new ExportJobTracker());
  // Each export's number: a reply is shown only for the newest one, and never after closing.
  const run = useRef(0);
  const open = useRef(true);

  useEffect(() => {
    open.current = true;
    const stop = listen<ExportProgressEvent>("export-progress", (event) => {
      const seen = tracker.current.accept(event);
      if (seen !== null) setRows(seen);
    });
    return () => {
      open.current = false;
      tracker.current.stop();
      void stop.then((unlisten) => unlisten());
    };
  }, []);

  const pickPath = () => saveDialog({ defaultPath: defaultExportFileName(format), filters: [exportFileFilter(format)] });

  const chooseFile = async () => {
    try {
      const picked = await pickPath();
      if (picked && open.current) setPath(picked);
    } catch {
      // A failing picker opened from here shows nothing; the path stays.
    }
  };

  const startExport = async () => {
    const mine = ++run.current;
    const current = () => open.current && run.current === mine;
    setRunning(true);
    setOutcome(NO_OUTCOME);
    setRows(null);
    let target = path;
    if (!target) {
      try {
        target = (await pickPath()) ?? "";
      } catch (reason) {
        if (current()) {
          setOutcome({ rowsWritten: null, error: errorText(reason) });
          setRunning(false);
        }
        return;
      }
      if (!current()) return;
      if (!target) {
        setRunning(false);
        return;
      }
      setPath(target);
    }
    tracker.current.start();
    try {
      const reply = await api.exportQueryToFile(connectionId, query, format, target);
      if (current()) setOutcome({ rowsWritten: reply.rows_written, error: null });
    } catch (reason) {
      if (current()) setOutcome({ rowsWritten: null, error: errorText(reason) });
    } finally {
      if (current()) {
        tracker.current.stop();
        setRunning(false);
      }
    }
  };

  const cancel = async () => {
    try {
      await api.cancelQuery(connectionId);
    } catch {
      // Not shown: the export's own reply says how it ended.
    }
    if (open.current) setRunning(false);
  };

  return (
    <Modal
      title="Export all rows to file"
      onClose={onClose}
      width="narrow"
      footer={
        <>
          {running && (
            <button type="button" className="btn btn--ghost" onClick={() => void cancel()}>
              Cancel
            </button>
          )}
          <button type="button" className="btn btn--primary" disabled={running} onClick={() => void startExport()}>
            Export
          </button>
        </>
      }
    >
      <div className="export-dialog">
        <div className="export-dialog__row">
          <select
            className="field--input"
            aria-label="Format"
            value={format}
            disabled={running}
            onChange={(event) => setFormat(event.target.value as ExportFormat)}
          >
            {EXPORT_FORMATS.map((choice) => (
              <option key={choice.value} value={choice.value}>
                {choice.label}
              </option>
            ))}
          </select>
          <button type="button" className="btn btn--ghost" disabled={running} onClick={() => void chooseFile()}>
            Choose file…
          </button>
        </div>
        {path && <p className="export-dialog__path">{path}</p>}
        {running && (
          <div className="export-dialog__progress">
            {/* The total is not known in advance: an activity bar and the rows so far. */}
            <div className="export-dialog__bar" role="progressbar" aria-label="Export progress" aria-valuetext={`${rows ?? 0} rows`}>
              <div className="export-dialog__bar-fill" />
            </div>
            <span className="export-dialog__rows">{rows ?? 0} rows</span>
          </div>
        )}
        {!running && outcome.rowsWritten !== null && (
          <p className="export-dialog__done" role="status">
            {outcome.rowsWritten} rows written
          </p>
        )}
        {!running && outcome.error !== null && (
          <p className="export-dialog__error" role="alert">
            {outcome.error}
          </p>
        )}
      </div>
    </Modal>
  );
}
