import { useEffect, useState } from "react";
import { saveDialog } from "../shell/dialog";
import { ActiveJobProgress, startChecked, useJobRunning } from "./ActiveJob";
import { backupDialog, PG_FORMATS, type PgFormat } from "./fileDialogs";
import { FileField, FormHeader, FormRow, OptionCheck, SchemaSelect, SelectRow } from "./FormParts";
import { backupRequest, DEFAULT_MYSQL_FLAGS, type FormConnection, type MySqlDumpFlags } from "./jobRequests";
import { ToolGate } from "./ToolGate";
import { useSchemaChoices, useToolCheck } from "./useToolCheck";

const SUBTITLES = {
  postgresql: "Create a database backup via pg_dump",
  mysql: "Create a database backup via mysqldump",
  sqlite: "Create a database backup",
} as const;

const MYSQL_CHECKS: [keyof MySqlDumpFlags, string, string][] = [
  ["singleTransaction", "Single Transaction", "--single-transaction"],
  ["noData", "No Data", "--no-data"],
  ["routines", "Routines", "--routines"],
  ["triggers", "Triggers", "--triggers"],
  ["events", "Events", "--events"],
];

/** A select of pg_dump's formats. */
export function FormatSelect({ value, onChange }: { value: PgFormat; onChange: (format: PgFormat) => void }) {
  return (
    <SelectRow label="Format" value={value} onChange={(format) => onChange(format as PgFormat)}>
      {PG_FORMATS.map((format) => (
        <option key={format.value} value={format.value}>
          {format.label}
        </option>
      ))}
    </SelectRow>
  );
}

export function BackupForm({ connection }: { connection: FormConnection }) {
  const { engine } = connection;
  const check = useToolCheck("backup", engine, connection.id);
  const schemas = useSchemaChoices(connection.id, engine);
  const running = useJobRunning();
  const [format, setFormat] = useState<PgFormat>("custom");
  const [filePath, setFilePath] = useState("");
  const [schema, setSchema] = useState("");
  const [noOwner, setNoOwner] = useState(true);
  const [mysql, setMysql] = useState(DEFAULT_MYSQL_FLAGS);
  useEffect(() => setSchema(""), [connection.id]);

  const browse = async () => {
    const chosen = await saveDialog(backupDialog(engine, format)).catch(() => null);
    if (chosen) setFilePath(chosen);
  };
  const start = () => startChecked("dump", backupRequest(connection, { filePath, format, schema, noOwner, mysql }), connection.id);

  return (
    <section className="tools-form" aria-label="Backup">
      <FormHeader title="Backup" subtitle={SUBTITLES[engine]} />
      <ToolGate form="backup" engine={engine} check={check}>
        {engine === "postgresql" && <FormatSelect value={format} onChange={setFormat} />}
        {engine === "mysql" && (
          <FormRow label="Format">
            <span className="tools-row__fixed">Plain SQL</span>
          </FormRow>
        )}
        <FileField label="Output File" value={filePath} onChange={setFilePath} onBrowse={() => void browse()} />
        {engine === "postgresql" && (
          <>
            <SchemaSelect schemas={schemas} value={schema} onChange={setSchema} />
            <OptionCheck label="No Owner" hint="--no-owner" checked={noOwner} onChange={setNoOwner} />
          </>
        )}
        {engine === "mysql" &&
          MYSQL_CHECKS.map(([key, label, hint]) => (
            <OptionCheck
              key={key}
              label={label}
              hint={hint}
              checked={mysql[key]}
              onChange={(checked) => setMysql((flags) => ({ ...flags, [key]: checked }))}
            />
          ))}
        <div className="tools-form__actions">
          <button type="button" className="btn btn--primary" disabled={running || !filePath} onClick={start}>
            {running ? "Backing up..." : "Start Backup"}
          </button>
        </div>
        <ActiveJobProgress kind="dump" owner={connection.id} />
      </ToolGate>
    </section>
  );
}
