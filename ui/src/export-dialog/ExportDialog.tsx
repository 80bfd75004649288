import { useEffect, useRef, useState } from "react";
import * as api from "../api";
import type { ExportFormat } from "../api/types";
import { saveDialog } from "../shell/dialog";
import { errorText } from "../shell/errorText";
import { listen } from "../shell/events";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { Modal } from "../widgets/Modal";
import { progressRows, type ExportProgressEvent } from "./exportProgress";
import { ruleId } from "../data-grid/model/ruleId";
import { NewestReply } from "../stores/workspaceStore";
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
  // A reply is shown only for the newest export, and never after closing.
  const exports = useRef(new NewestReply());
  const open = useRef(true);
  // The run identifier of the export under way: its events are the dialog's progress, and
  // Cancel stops that export only.
  const runId = useRef<string | null>(null);
  // Whether the export under way may still show what it reports (as its reply is checked).
  const exportCurrent = useRef<() => boolean>(() => false);

  useEffect(() => {
    open.current = true;
    const stop = listen<ExportProgressEvent>("export-progress", (event) => {
      const seen = progressRows(event, runId.current);
      if (seen !== null && exportCurrent.current()) setRows(seen);
    });
    return () => {
      open.current = false;
      runId.current = null;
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
    const current = exports.current.send({ wants: () => open.current });
    exportCurrent.current = current;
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
    const mineId = `export-${ruleId()}`;
    runId.current = mineId;
    try {
      const reply = await api.exportQueryToFile(connectionId, query, format, target, mineId);
      if (current()) setOutcome({ rowsWritten: reply.rows_written, error: null });
    } catch (reason) {
      if (current()) setOutcome({ rowsWritten: null, error: errorText(reason) });
    } finally {
      if (runId.current === mineId) runId.current = null;
      if (current()) setRunning(false);
    }
  };

  const cancel = async () => {
    try {
      // Without a run under way there is nothing of this dialog's to stop.
      if (runId.current !== null) await api.cancelQuery(connectionId, runId.current);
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
          <ChoiceSelect
            className="field--input"
            aria-label="Format"
            value={format}
            disabled={running}
            onChoose={(chosen) => setFormat(chosen as ExportFormat)}
          >
            {EXPORT_FORMATS.map((choice) => (
              <option key={choice.value} value={choice.value}>
                {choice.label}
              </option>
            ))}
          </ChoiceSelect>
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
