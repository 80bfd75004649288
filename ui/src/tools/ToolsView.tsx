import { useState } from "react";
import { SchemaDiffTool } from "./schema-diff/SchemaDiffTool";
import { catalogStore } from "../stores/catalogStore";
import { SegmentedControl } from "../widgets/SegmentedControl";
import { BackupForm } from "./BackupForm";
import { RestoreForm } from "./RestoreForm";
import { SyncForm } from "./SyncForm";
import { toolEngineOf } from "./toolEngine";
import "./tools.css";

export const OPERATIONS = ["Backup", "Restore", "DB Sync", "Schema Diff"] as const;
export type Operation = (typeof OPERATIONS)[number];

/** Backup, restore and sync jobs and the schema comparison, for the connection the workspace shows. */
export default function ToolsView({ connectionId }: { connectionId: string }) {
  const [operation, setOperation] = useState<Operation>("Backup");
  const saved = catalogStore((state) => state.connections.find((c) => c.id === connectionId));
  // A connection missing from the catalog is taken for PostgreSQL.
  const connection = { id: connectionId, engine: toolEngineOf(saved?.db_type), database: saved?.database };
  return (
    <div className="viewer-main tools">
      <div className="tools__bar">
        <SegmentedControl label="Operation" options={OPERATIONS} value={operation} onChange={setOperation} />
      </div>
      {/* Only the chosen form exists: leaving one forgets its entries. */}
      {operation === "Schema Diff" ? (
        <SchemaDiffTool key={connectionId} connectionId={connectionId} />
      ) : (
        <div className="tools__body">
          {operation === "Backup" && <BackupForm key={connectionId} connection={connection} />}
          {operation === "Restore" && <RestoreForm key={connectionId} connection={connection} />}
          {operation === "DB Sync" && <SyncForm key={connectionId} owner={connectionId} />}
        </div>
      )}
    </div>
  );
}
