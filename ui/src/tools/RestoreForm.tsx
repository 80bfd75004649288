import { useEffect, useState } from "react";
import { openDialog } from "../shell/dialog";
import { ActiveJobProgress, startChecked, useJobRunning } from "./ActiveJob";
import { FormatSelect } from "./BackupForm";
import { restoreDialog, type PgFormat } from "./fileDialogs";
import { ConfirmOverwrite, FileField, FormHeader, OptionCheck, SchemaSelect } from "./FormParts";
import { PLAIN_SCHEMA_NOTE, restoreRequest, restoreTakesSchema, type FormConnection } from "./jobRequests";
import { ToolGate } from "./ToolGate";
import { useSchemaChoices, useToolCheck } from "./useToolCheck";

export const PLAIN_CLEAN_NOTE =
  "Plain SQL restores run via psql and don't support DROP-before-CREATE. Use Custom Archive for clean restores.";

export function RestoreForm({ connection }: { connection: FormConnection }) {
  const { engine } = connection;
  const check = useToolCheck("restore", engine, connection.id);
  const schemas = useSchemaChoices(connection.id, engine);
  const running = useJobRunning();
  const [format, setFormat] = useState<PgFormat>("custom");
  const [filePath, setFilePath] = useState("");
  const [schema, setSchema] = useState("");
  const [clean, setClean] = useState(true);
  const [confirmed, setConfirmed] = useState(false);
  useEffect(() => {
    setSchema("");
    setConfirmed(false);
  }, [connection.id]);

  const browse = async () => {
    const chosen = await openDialog(restoreDialog(engine)).catch(() => null);
    if (chosen) setFilePath(chosen);
  };
  const start = () => startChecked("restore", restoreRequest(connection, { filePath, format, schema, clean }), connection.id);
  // psql runs a plain script as it is; the box keeps its value but cannot change it.
  const plain = engine === "postgresql" && format === "plain";

  return (
    <section className="tools-form" aria-label="Restore">
      <FormHeader
        title="Restore"
        subtitle={engine === "mysql" ? "Restore a database from a SQL dump" : "Restore a database from a backup file"}
      />
      <ToolGate form="restore" engine={engine} check={check}>
        {engine === "postgresql" && <FormatSelect value={format} onChange={setFormat} />}
        <FileField label="Backup File" value={filePath} onChange={setFilePath} onBrowse={() => void browse()} />
        {engine === "postgresql" && (
          <>
            <SchemaSelect schemas={schemas} value={schema} disabled={!restoreTakesSchema(engine, format)} onChange={setSchema} />
            {plain && <p className="tools-form__note">{PLAIN_SCHEMA_NOTE}</p>}
          </>
        )}
        {engine !== "mysql" && (
          <>
            <OptionCheck label="Clean" hint="DROP before CREATE" checked={clean} disabled={plain} onChange={setClean} />
            {plain && <p className="tools-form__note">{PLAIN_CLEAN_NOTE}</p>}
          </>
        )}
        <ConfirmOverwrite checked={confirmed} onChange={setConfirmed} />
        <div className="tools-form__actions">
          <button type="button" className="btn btn--primary" disabled={running || !filePath || !confirmed} onClick={start}>
            {running ? "Restoring..." : "Start Restore"}
          </button>
        </div>
        <ActiveJobProgress kind="restore" owner={connection.id} />
      </ToolGate>
    </section>
  );
}
