import { useMemo, useState } from "react";
import { capabilitiesOf } from "../workspace/capabilities";
import { catalogStore } from "../stores/catalogStore";
import { ActiveJobProgress, startChecked, useJobRunning } from "./ActiveJob";
import { ConfirmOverwrite, FormHeader, SchemaSelect, SelectRow } from "./FormParts";
import { syncRequest } from "./jobRequests";
import { toolEngineOf } from "./toolEngine";
import { ToolGate } from "./ToolGate";
import { useSchemaChoices, useToolCheck } from "./useToolCheck";

/**
 * Copies one saved connection's database into another of the same engine. The form belongs to
 * the Tools view of the owner's workspace: only the jobs started there show in it.
 */
export function SyncForm({ owner }: { owner: string }) {
  const connections = catalogStore((state) => state.connections);
  // Only engines with jobs can be a source: a Redis connection has nothing to copy.
  const sources = useMemo(
    () => [...connections].filter((c) => capabilitiesOf(c.db_type).tools).sort((a, b) => a.name.localeCompare(b.name)),
    [connections],
  );
  const [sourceId, setSourceId] = useState("");
  const [targetId, setTargetId] = useState("");
  const [schema, setSchema] = useState("");
  const [confirmed, setConfirmed] = useState(false);
  const running = useJobRunning();
  const source = connections.find((c) => c.id === sourceId);
  const target = connections.find((c) => c.id === targetId);
  const engine = source ? toolEngineOf(source.db_type) : null;
  const check = useToolCheck("sync", engine, engine ?? "");
  const schemas = useSchemaChoices(sourceId || null, engine);
  const targets = source ? sources.filter((c) => c.db_type === source.db_type) : [];

  const chooseSource = (id: string) => {
    const engineBefore = engine;
    setSourceId(id);
    setTargetId("");
    setSchema("");
    // A new tool check asks for the confirmation again.
    const next = connections.find((c) => c.id === id);
    if ((next ? toolEngineOf(next.db_type) : null) !== engineBefore) setConfirmed(false);
  };
  const start = () => startChecked("sync", syncRequest(source, targetId, schema), owner);

  return (
    <section className="tools-form" aria-label="DB Sync">
      <FormHeader title="DB Sync" subtitle="Transfer data between databases via pipe" />
      <SelectRow label="Source" value={sourceId} onChange={chooseSource}>
        <option value="">Select source...</option>
        {sources.map((c) => (
          <option key={c.id} value={c.id}>
            {c.name}
          </option>
        ))}
      </SelectRow>
      <ToolGate form="sync" engine={engine} check={check}>
        <SelectRow label="Target" value={targetId} disabled={!source} onChange={setTargetId}>
          <option value="">{source ? "Select target..." : "Select a source first"}</option>
          {targets.map((c) => (
            <option key={c.id} value={c.id} disabled={c.id === sourceId}>
              {c.name}
            </option>
          ))}
        </SelectRow>
        {engine === "postgresql" && <SchemaSelect schemas={schemas} value={schema} onChange={setSchema} />}
        {source && targetId && (
          <p className="tools-sync__route">
            <span>{source.name || source.id}</span>
            <span aria-label="to"> → </span>
            <span>{target?.name || targetId}</span>
          </p>
        )}
        <ConfirmOverwrite checked={confirmed} onChange={setConfirmed} />
        <div className="tools-form__actions">
          <button
            type="button"
            className="btn btn--primary"
            disabled={running || !source || !targetId || !confirmed}
            onClick={start}
          >
            {running ? "Syncing..." : "Start Sync"}
          </button>
        </div>
        <ActiveJobProgress kind="sync" owner={owner} />
      </ToolGate>
    </section>
  );
}
