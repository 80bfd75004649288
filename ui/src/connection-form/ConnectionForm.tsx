import { useCallback, useLayoutEffect, useRef, useState } from "react";
import type { Folder, Tag } from "../api/types";
import { settingsStore } from "../stores/settingsStore";
import { ConnectionFields } from "./ConnectionFields";
import {
  connectionInputOf,
  newFormState,
  withConnectionString,
  withTile,
  type FormState,
} from "./formState";
import { ArrowLeftIcon } from "../widgets/icons";
import { ProviderGrid } from "./ProviderGrid";
import { ProviderGuideBox } from "./ProviderGuideBox";
import { UriField } from "./UriField";
import { useMounted } from "./useMounted";
import type { ManagedProviderId, ProviderTile } from "./providers";
import { saveNewConnection } from "./saveConnection";
import { testNewConnection } from "./testConnection";
import "./connectionForm.css";

export interface ConnectionFormProps {
  defaultFolderId: string | null;
  /** Empty when none was handed over. */
  prefilledConnectionString: string;
  folders: readonly Folder[];
  tags: readonly Tag[];
  onSaved: () => void;
  onCancel: () => void;
}

/** The new-connection view: a URL or a provider first, then the full fields. */
export function ConnectionForm({
  defaultFolderId,
  prefilledConnectionString,
  folders,
  tags,
  onSaved,
  onCancel,
}: ConnectionFormProps) {
  const ports = settingsStore((state) => state.settings?.default_ports ?? null);
  const [state, setState] = useState<FormState>(() => newFormState(defaultFolderId, ports));
  const [configured, setConfigured] = useState(false);
  const [provider, setProvider] = useState<ManagedProviderId | null>(null);
  const [testing, setTesting] = useState(false);
  const [saving, setSaving] = useState(false);
  const stateRef = useRef(state);
  stateRef.current = state;
  const view = useRef<HTMLDivElement>(null);
  const mounted = useMounted();
  // Where the focus goes after the next render: the view starts in the URI
  // field, and a URL that moves it on keeps the typing in the URI field shown.
  const focusNext = useRef<"uri" | "name" | null>("uri");

  const patch = useCallback((changes: Partial<FormState>) => setState((s) => ({ ...s, ...changes })), []);

  const onConnectionString = useCallback(
    (text: string) => {
      const outcome = withConnectionString(stateRef.current, text);
      setState(outcome.state);
      if (outcome.recognised) {
        setProvider(outcome.provider);
        if (!configured) focusNext.current = "uri";
        setConfigured(true);
      } else if (!configured) {
        setProvider(null);
      }
    },
    [configured],
  );

  // In layout effects, so that the focus has moved before the next key press arrives.
  useLayoutEffect(() => {
    const target = focusNext.current;
    const root = view.current;
    if (!target || !root) return;
    focusNext.current = null;
    const field =
      target === "name"
        ? root.querySelector<HTMLInputElement>("#cf-name")
        : (root.querySelector<HTMLTextAreaElement>("#cf-uri-general") ??
          root.querySelector<HTMLTextAreaElement>("#cf-uri"));
    if (!field) return;
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
  });

  useLayoutEffect(() => {
    if (prefilledConnectionString) onConnectionString(prefilledConnectionString);
    // Only what the view was opened with.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const pickTile = (tile: ProviderTile) => {
    setState((s) => withTile(s, tile, ports));
    setProvider(tile.managed ? (tile.id as ManagedProviderId) : null);
    focusNext.current = "name";
    setConfigured(true);
  };

  const test = async () => {
    setTesting(true);
    try {
      await testNewConnection(connectionInputOf(state, true), mounted);
    } finally {
      setTesting(false);
    }
  };

  const save = async () => {
    setSaving(true);
    let saved = false;
    try {
      saved = await saveNewConnection(connectionInputOf(state, true));
    } finally {
      setSaving(false);
    }
    // A form left while saving does not take the user anywhere.
    if (saved && mounted()) onSaved();
  };

  return (
    <div className="cf-view" ref={view}>
      <div className="cf-column">
        <button type="button" className="btn btn--ghost cf-back" onClick={onCancel}>
          <ArrowLeftIcon size="1rem" />
          Back
        </button>
        <h1 className="cf-heading">New Connection</h1>
        <div className={configured ? "cf-visually-hidden" : "cf-entry"}>
          <label htmlFor="cf-uri" className="cf-label">
            Connection URI
          </label>
          <UriField
            id="cf-uri"
            value={state.connection_string}
            onChange={onConnectionString}
            tabIndex={configured ? -1 : undefined}
          />
          <p className="cf-help">Paste a connection string to auto-detect, or pick a provider below.</p>
        </div>
        {!configured && (
          <>
            <div className="cf-divider">
              <span>OR</span>
            </div>
            <ProviderGrid onPick={pickTile} />
          </>
        )}
        {configured && (
          <>
            {provider && <ProviderGuideBox provider={provider} />}
            <ConnectionFields
              state={state}
              patch={patch}
              folders={folders}
              tags={tags}
              onConnectionString={onConnectionString}
            />
            <div className="cf-actions">
              <button type="button" className="btn" disabled={testing} onClick={() => void test()}>
                {testing ? "Testing..." : "Test Connection"}
              </button>
              <button
                type="button"
                className="btn btn--primary"
                disabled={saving}
                onClick={() => void save()}
              >
                {saving ? "Saving..." : "Save Connection"}
              </button>
            </div>
          </>
        )}
      </div>
    </div>
  );
}
