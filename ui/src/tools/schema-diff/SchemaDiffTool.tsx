import { useEffect, useMemo, useState } from "react";
import * as api from "../../api";
import type { DiffReport } from "../../api/types";
import { ChoiceSelect } from "../../widgets/ChoiceSelect";
import { SessionPasswordPrompt } from "../../workspace/SessionPasswordPrompt";
import { errorText } from "../../shell/errorText";
import { catalogStore } from "../../stores/catalogStore";
import { changesStore, type ChangeTarget } from "../../stores/changesStore";
import { toastStore } from "../../stores/toastStore";
import { workspaceStore } from "../../stores/workspaceStore";
import { copyText } from "../../widgets/copyText";
import { AlertIcon, CompareIcon, CopyIcon, PlayIcon } from "../../widgets/icons";
import { DiffBody } from "./DiffList";
import { allStatements, candidateSources, engineFamily, safeCount, sidesHeading, stagedText, stageLabel } from "./diffModel";
import { lastPair, rememberPair } from "./lastPair";
import { useDiffSource } from "./useDiffSource";
import "./schemaDiff.css";

export const TRUNCATED_TEXT = "Snapshot capped at 5,000 objects per side — report is truncated.";

const names = (list: readonly string[]) => list.map((name) => [name, name] as const);

/** A picker with its label shown above it. */
function Picker(props: {
  label: string;
  value: string;
  options: readonly (readonly [string, string])[];
  onChange: (value: string) => void;
  disabled?: boolean;
}) {
  return (
    <label className="diff-tool__picker">
      <span>{props.label}</span>
      <ChoiceSelect
        className="field field--input"
        aria-label={props.label}
        disabled={props.disabled}
        value={props.value}
        onChoose={props.onChange}
      >
        {props.options.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </ChoiceSelect>
    </label>
  );
}

/** A report with where it was compared: its statements are staged for that target. */
interface Compared {
  report: DiffReport;
  target: ChangeTarget | null;
  /** Both sides as the report's heading names them. */
  heading: string;
  staged: boolean;
}

/**
 * Compares a source connection's schema with the open connection's (the target, the side that
 * changes), shows the differences, copies their statements and stages the safe ones.
 */
export function SchemaDiffTool({ connectionId }: { connectionId: string }) {
  const connections = catalogStore((state) => state.connections);
  const open = connections.find((c) => c.id === connectionId);
  const family = open ? engineFamily(open.db_type) : "postgresql";
  const candidates = useMemo(() => candidateSources(connections, connectionId), [connections, connectionId]);
  const [remembered] = useState(() => {
    const pair = lastPair(connectionId);
    return pair && candidates.some((c) => c.id === pair.sourceId) ? pair : undefined;
  });
  const workspaceSchemas = workspaceStore((state) => state.schemas);
  const [targetSchema, setTargetSchema] = useState(
    () => remembered?.targetSchema || workspaceStore.getState().currentSchema || "public",
  );
  const targetSchemas = workspaceSchemas.includes(targetSchema) ? workspaceSchemas : [targetSchema, ...workspaceSchemas];
  const [compared, setCompared] = useState<Compared | null>(null);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const source = useDiffSource(family, candidates[0]?.id, setError, remembered);
  const { sourceId: chosenId, sourceSchema: chosenSchema } = source;
  useEffect(() => {
    if (chosenId && chosenSchema) rememberPair(connectionId, { sourceId: chosenId, sourceSchema: chosenSchema, targetSchema });
  }, [connectionId, chosenId, chosenSchema, targetSchema]);
  const [body, setBody] = useState<HTMLDivElement | null>(null);

  const run = async () => {
    const { sourceId, sourceSchema } = source;
    if (!sourceId || !sourceSchema || !targetSchema) return;
    if (source.needsPassword) {
      source.openPrompt();
      return;
    }
    setRunning(true);
    setError(null);
    const open = workspaceStore.getState().target;
    const target = open ? { connectionId: open.connectionId, database: open.database } : null;
    const named = (id: string) => connections.find((c) => c.id === id);
    const heading = sidesHeading(
      { connection: named(sourceId), schema: sourceSchema },
      { connection: named(connectionId), database: target?.database, schema: targetSchema },
    );
    try {
      const report = await api.compareSchemas(sourceId, sourceSchema, connectionId, targetSchema);
      if (source.isChosen(sourceId)) setCompared({ report, target, heading, staged: false });
    } catch (reason) {
      if (source.isChosen(sourceId)) setError(errorText(reason));
    } finally {
      setRunning(false);
    }
  };

  const stage = () => {
    if (!compared) return;
    try {
      const before = changesStore.getState().changesQueue.length;
      changesStore.getState().addDiffItems(compared.report.items, compared.target ?? undefined);
      setCompared({ ...compared, staged: true });
      toastStore.getState().notify(stagedText(changesStore.getState().changesQueue.length - before), "success");
    } catch (reason) {
      toastStore.getState().notify(errorText(reason), "error");
    }
  };

  const items = compared?.report.items ?? [];
  const safe = safeCount(items);

  return (
    <div className="diff-tool">
      <div className="diff-tool__top">
        <p className="diff-tool__intro">
          <CompareIcon size="1rem" /> Compare a source connection&apos;s schema against this connection (same engine family).
        </p>
        <div className="diff-tool__controls">
          <Picker
            label="Source connection"
            value={source.sourceId}
            options={[["", "Source connection…"], ...candidates.map((c) => [c.id, c.name] as const)]}
            onChange={source.choose}
          />
          <Picker
            label="Source schema"
            disabled={!source.sourceId}
            value={source.sourceSchema}
            // The default stays choosable until the source's own list replaces it.
            options={names(source.schemas.length > 0 ? source.schemas : source.sourceSchema ? [source.sourceSchema] : [])}
            onChange={source.setSourceSchema}
          />
          <span className="diff-tool__arrow" aria-hidden="true">
            →
          </span>
          <Picker label="Target schema" value={targetSchema} options={names(targetSchemas)} onChange={setTargetSchema} />
          <button
            type="button"
            className="btn btn--primary"
            disabled={running || !source.sourceId || !source.sourceSchema}
            onClick={() => void run()}
          >
            <PlayIcon size="0.9rem" /> {running ? "Diffing…" : "Run diff"}
          </button>
          {compared && safe > 0 && (
            <button type="button" className="btn" disabled={compared.staged} onClick={stage}>
              {compared.staged ? `${safe} staged` : stageLabel(safe)}
            </button>
          )}
          {items.length > 0 && (
            <button type="button" className="btn" onClick={() => void copyText(allStatements(items))}>
              <CopyIcon size="0.9rem" /> Copy all SQL
            </button>
          )}
        </div>
        {compared?.report.truncated && (
          <p className="diff-tool__truncated">
            <AlertIcon size="0.9rem" /> {TRUNCATED_TEXT}
          </p>
        )}
        {error && (
          <p className="diff-tool__error" role="alert">
            {error}
          </p>
        )}
      </div>
      <div className="diff-tool__body" ref={setBody}>
        {compared && <h2 className="diff-tool__sides">{compared.heading}</h2>}
        {compared && (
          <DiffBody
            items={items}
            scope={compared.report.scope}
            truncated={compared.report.truncated}
            scroller={body}
          />
        )}
      </div>
      <SessionPasswordPrompt
        open={source.promptOpen}
        connectionName={connections.find((c) => c.id === source.sourceId)?.name ?? ""}
        onConnect={source.submitPassword}
        onCancel={source.cancelPassword}
      />
    </div>
  );
}
