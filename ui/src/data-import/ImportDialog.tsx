import { useState } from "react";
import { errorText } from "../shell/errorText";
import { openDialog } from "../shell/dialog";
import { readTextFile } from "../shell/fs";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { Modal } from "../widgets/Modal";
import { readImport, type ParsedImport } from "./readImport";
import { SKIP, initialMapping, stageImport } from "./stageImport";
import "./dataImport.css";

export interface ImportDialogProps {
  open: boolean;
  schema: string;
  table: string;
  /** The table's column names in table order. */
  columns: readonly string[];
  onClose: () => void;
}

const PREVIEW_ROWS = 100;

/**
 * Reads a CSV or JSON file into one staged bulk insert. Kept mounted while
 * closed, it keeps its last file and mapping until another file is chosen.
 */
export function ImportDialog({ open, schema, table, columns, onClose }: ImportDialogProps) {
  const [parsed, setParsed] = useState<ParsedImport | null>(null);
  const [mapping, setMapping] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);
  if (!open) return null;

  const choose = async () => {
    try {
      const path = await openDialog({ filters: [{ name: "Data", extensions: ["csv", "json"] }] });
      if (path === null) return;
      const next = readImport(await readTextFile(path));
      setParsed(next);
      setMapping(initialMapping(next.headers, columns));
      setError(null);
    } catch (reason) {
      // The previous preview stays.
      setError(errorText(reason));
    }
  };

  const stage = () => {
    if (!parsed) return;
    try {
      stageImport(schema, table, parsed, mapping);
      onClose();
    } catch (reason) {
      setError(errorText(reason));
    }
  };

  return (
    <Modal
      title={`Import into ${schema}.${table}`}
      onClose={onClose}
      width="wide"
      footer={
        <>
          <button type="button" className="btn btn--ghost" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn btn--primary" disabled={!parsed} onClick={stage}>
            Stage import
          </button>
        </>
      }
    >
      <div className="import-choose">
        <button type="button" className="btn" onClick={() => void choose()}>
          Choose file
        </button>
        <span className="import-hint">CSV or JSON, up to 100 MB / 100,000 rows</span>
      </div>
      {error && (
        <div className="import-error" role="alert">
          {error}
        </div>
      )}
      {parsed && (
        <>
          <div className="import-preview-title">
            Preview ({parsed.rows.length} rows × {parsed.headers.length} columns)
          </div>
          <ul className="import-mapping">
            {parsed.headers.map((header, i) => (
              <li key={i} className="import-mapping__line">
                <span className="import-mapping__header">{header}</span>
                <span aria-hidden="true">→</span>
                <ChoiceSelect
                  aria-label={`Map ${header}`}
                  value={mapping[i] ?? SKIP}
                  onChoose={(value) => setMapping((was) => was.map((m, j) => (j === i ? value : m)))}
                >
                  <option value={SKIP}>{SKIP}</option>
                  {columns.map((name) => (
                    <option key={name} value={name}>
                      {name}
                    </option>
                  ))}
                </ChoiceSelect>
              </li>
            ))}
          </ul>
          <div className="import-table-wrap">
            <table className="import-table">
              <thead>
                <tr>
                  {parsed.headers.map((header, i) => (
                    <th key={i}>{header}</th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {parsed.rows.slice(0, PREVIEW_ROWS).map((row, r) => (
                  <tr key={r}>
                    {row.map((field, c) => (
                      <td key={c}>{field === "" ? <em className="import-null">null</em> : field}</td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </>
      )}
    </Modal>
  );
}
