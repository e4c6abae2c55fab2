import '../../components/CatalogScreen/CatalogScreen.css';
import './SkillsScreen.css';
import { ChevronRight, Sparkles } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import {
  skillEntries,
  skillOpens,
  skillSource,
  visibleSkills,
  type SkillEntry,
  type SkillScope,
} from '../../core/skillCatalog';
import { useCatalogWhenReady } from '../../hooks/useCatalogWhenReady';
import { useNarrowLayout } from '../../hooks/useNarrowLayout';
import { useSessionStore } from '../../stores/session';
import { CatalogToolbar } from '../../components/CatalogScreen/CatalogToolbar';
import { ScienceEnvironment } from './ScienceEnvironment';
import { SkillDialog } from './SkillDialog';
import { SkillInstall } from './SkillInstall';

const SCOPES: SkillScope[] = ['all', 'project', 'global'];

/** The skills the agent has loaded, each readable and editable, and installing a new one. */
export default function SkillsScreen() {
  const { t } = useTranslation('pages');
  const connected = useCatalogWhenReady();
  const records = useSessionStore((state) => state.skills);
  const narrow = useNarrowLayout();
  const [query, setQuery] = useState('');
  const [scope, setScope] = useState<SkillScope>('all');
  const [opened, setOpened] = useState<SkillEntry | null>(null);

  useEffect(() => {
    void useSessionStore.getState().detectTools();
  }, []);

  const skills = useMemo(
    () => visibleSkills(skillEntries(records), scope, query),
    [records, scope, query],
  );

  const emptyText = () => {
    if (query.trim()) return t('skills.noMatch', { query: query.trim() });
    return scope === 'all' ? t('skills.emptyAll') : t('skills.emptyScope');
  };

  return (
    <main className="catalog skills-screen" data-narrow={narrow || undefined}>
      <header className="catalog__head">
        <div>
          <h1>{t('skills.heading')}</h1>
          <p className="catalog__subtitle">{t('skills.subtitle')}</p>
        </div>
        <SkillInstall connected={connected} />
      </header>
      {connected ? (
        <>
          <CatalogToolbar
            searchLabel={t('skills.search')}
            query={query}
            onQuery={setQuery}
            scopeLabel={t('skills.scopeLabel')}
            scope={scope}
            scopes={SCOPES.map((value) => ({ value, label: t(`skills.scope.${value}`) }))}
            onScope={setScope}
          />
          {skills.length === 0 ? (
            <p className="catalog__empty">{emptyText()}</p>
          ) : (
            <div className="catalog__table">
              {!narrow && (
                <div className="catalog__header" aria-hidden>
                  <span>{t('skills.columns.name')}</span>
                  <span>{t('skills.columns.source')}</span>
                </div>
              )}
              <ul className="catalog__rows" aria-label={t('skills.title')}>
                {skills.map((skill) => (
                  <SkillRow
                    key={`${skill.name}\n${skill.location}`}
                    skill={skill}
                    narrow={narrow}
                    onOpen={skillOpens(skill, runMode.desktopApp) ? () => setOpened(skill) : null}
                  />
                ))}
              </ul>
              <p className="catalog__footer">{t('skills.count', { count: skills.length })}</p>
            </div>
          )}
        </>
      ) : (
        <p className="catalog__empty">{t('skills.notConnected')}</p>
      )}
      {!runMode.browserMode && <ScienceEnvironment />}
      {opened && <SkillDialog skill={opened} onClose={() => setOpened(null)} />}
    </main>
  );
}

function SkillRow({
  skill,
  narrow,
  onOpen,
}: {
  skill: SkillEntry;
  narrow: boolean;
  onOpen: (() => void) | null;
}) {
  const { t } = useTranslation('pages');
  const source = skillSource(skill.location);
  const cells = (
    <>
      <span className="catalog__name">
        <span className="catalog__icon">
          <Sparkles aria-hidden />
        </span>
        <span className="catalog__text">
          <span className="catalog__title">{skill.name}</span>
          {skill.description && <span className="catalog__detail">{skill.description}</span>}
        </span>
      </span>
      {!narrow && (
        <span className="catalog__cell">
          <span className="catalog__tag" data-source={source ?? undefined}>
            {t(`skills.source.${source ?? 'none'}`)}
          </span>
        </span>
      )}
      {onOpen ? <ChevronRight className="catalog__chevron" aria-hidden /> : <span />}
    </>
  );
  return (
    <li>
      {onOpen ? (
        <button
          type="button"
          className="catalog__row"
          aria-label={t('skills.open', { name: skill.name })}
          onClick={onOpen}
        >
          {cells}
        </button>
      ) : (
        <div className="catalog__row">{cells}</div>
      )}
    </li>
  );
}
