import type { DbType } from "../api/types";
import { ENGINES } from "../engines";

export type ManagedProviderId = "supabase" | "neon" | "planetscale";
export type TileId = DbType | ManagedProviderId;

export interface ProviderTile {
  id: TileId;
  label: string;
  engine: DbType;
  managed: boolean;
  /** Two letters on the tile's badge, and its colour. */
  mark: string;
  color: string;
}

/** The grid of the new-connection view, in its order: the engines, then the managed providers. */
export const PROVIDER_TILES: readonly ProviderTile[] = [
  ...ENGINES.map(({ id, label, mark, color }) => ({ id, label, engine: id, managed: false, mark, color })),
  { id: "supabase", label: "Supabase", engine: "postgresql", managed: true, mark: "Sb", color: "#3ECF8E" },
  { id: "neon", label: "NeonDB", engine: "postgresql", managed: true, mark: "Ne", color: "#00C2A8" },
  { id: "planetscale", label: "PlanetScale", engine: "mysql", managed: true, mark: "Ps", color: "#52525b" },
];

export interface GuideStep {
  title: string;
  detail: string;
}

export interface ProviderGuide {
  label: string;
  blurb: string;
  sslNote: string;
  steps: readonly GuideStep[];
}

export const PROVIDER_GUIDES: Readonly<Record<ManagedProviderId, ProviderGuide>> = {
  supabase: {
    label: "Supabase",
    blurb: "Managed PostgreSQL with a pooled connection string.",
    sslNote: "SSL is required by Supabase.",
    steps: [
      {
        title: "Open the Supabase Dashboard",
        detail: "Open your project → click the Connect button at the top of the page.",
      },
      {
        title: "Copy a Postgres connection string",
        detail:
          "Direct connection (needs IPv6 or the IPv4 add-on): postgresql://postgres:[YOUR-PASSWORD]@db.[project-ref].supabase.co:5432/postgres. " +
          "On IPv4-only networks use the session pooler: postgresql://postgres.[project-ref]:[YOUR-PASSWORD]@aws-0-[region].pooler.supabase.com:5432/postgres.",
      },
      {
        title: "Paste it into Marovent's Connection URI",
        detail:
          "It auto-detects as PostgreSQL; the Supabase tab highlights. Save stores the password in your OS keychain.",
      },
      {
        title: "Enable SSL",
        detail:
          "Supabase requires SSL — under SSH / SSL set the mode to Require (or Verify Full with the project root cert).",
      },
    ],
  },
  neon: {
    label: "NeonDB",
    blurb: "Serverless Postgres with pooled or direct endpoints.",
    sslNote: "Neon requires SSL.",
    steps: [
      {
        title: "Open the Neon Console",
        detail:
          "On your Project Dashboard, click Connect to open the 'Connect to your database' modal.",
      },
      {
        title: "Pick branch, compute, database, role",
        detail:
          "A connection string is built for you. The default is the pooled endpoint, whose host ends in -pooler (ep-…-pooler.[region].aws.neon.tech).",
      },
      {
        title: "Copy the connection string",
        detail:
          "It looks like postgresql://[role]:[password]@ep-[name]-pooler.[region].aws.neon.tech/[dbname]?sslmode=require. " +
          "The port is 5432 for both pooled and direct endpoints. If a client cannot read the credentials inside the string, fill Host, Port, User and Password by hand.",
      },
      {
        title: "Paste it into Marovent's Connection URI",
        detail:
          "Auto-detects as PostgreSQL; the NeonDB tab highlights. Save stores the password in your OS keychain.",
      },
      {
        title: "Enable SSL",
        detail:
          "Neon requires SSL/TLS (strings ship with sslmode=require) — confirm SSH / SSL → mode Require.",
      },
    ],
  },
  planetscale: {
    label: "PlanetScale",
    blurb: "Managed MySQL (Vitess) with database branching.",
    sslNote: "PlanetScale requires SSL with identity verification.",
    steps: [
      {
        title: "Create a branch password",
        detail:
          "In the PlanetScale dashboard open your database → Connect → pick a branch → Create password. " +
          "The password starts with pscale_pw_, is shown only once and works only for that branch.",
      },
      {
        title: "Copy the credentials",
        detail:
          "Note the access host (for example aws.connect.psdb.cloud or gcp.connect.psdb.cloud), the username, the password and the database name.",
      },
      {
        title: "Fill Host / Port / Database",
        detail:
          "Host is the access host, port is 3306, Database is your database name. Save stores the password in your OS keychain.",
      },
      {
        title: "SSL is mandatory",
        detail:
          "Marovent pre-selects Verify Full — PlanetScale requires TLS with identity verification.",
      },
      {
        title: "Vitess caveats",
        detail:
          "Passwords are branch-scoped; deleting one disconnects its clients within 5 minutes. With Safe Migrations ON, schema changes go through deploy requests, so the changes queue may be blocked on production branches. Foreign keys follow your database's foreign_key_constraint setting.",
      },
    ],
  },
};

// Public database domains of each provider (Supabase serves direct hosts and
// its pooler under two domains).
const PROVIDER_DOMAINS: readonly [string, ManagedProviderId][] = [
  ["supabase.co", "supabase"],
  ["supabase.com", "supabase"],
  ["neon.tech", "neon"],
  ["psdb.cloud", "planetscale"],
];

/** The managed provider whose domain the host is in, or null. */
export function detectManagedProvider(host: string | null | undefined): ManagedProviderId | null {
  const name = (host ?? "").toLowerCase();
  for (const [domain, provider] of PROVIDER_DOMAINS) {
    if (name === domain || name.endsWith(`.${domain}`)) return provider;
  }
  return null;
}
