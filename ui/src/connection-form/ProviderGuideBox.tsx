import { useState } from "react";
import { ChevronDownIcon, ShieldIcon } from "../widgets/icons";
import { ProviderMark } from "./ProviderGrid";
import { PROVIDER_GUIDES, type ManagedProviderId } from "./providers";

/** How to connect to a managed provider; starts closed. */
export function ProviderGuideBox({ provider }: { provider: ManagedProviderId }) {
  const [open, setOpen] = useState(false);
  const guide = PROVIDER_GUIDES[provider];
  return (
    <div className="cf-guide" data-open={open || undefined}>
      <button
        type="button"
        className="cf-guide__toggle"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <ProviderMark id={provider} />
        <span className="cf-guide__title">How to connect</span>
        <span className="cf-guide__chevron">
          <ChevronDownIcon size="1rem" />
        </span>
      </button>
      <p className="cf-guide__ssl">
        <ShieldIcon size="0.9rem" />
        {guide.sslNote}
      </p>
      {open && (
        <ol className="cf-guide__steps">
          {guide.steps.map((step) => (
            <li key={step.title}>
              <span className="cf-guide__step-title">{step.title}</span>
              <span className="cf-guide__step-detail">{step.detail}</span>
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}
