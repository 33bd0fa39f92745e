#!/usr/bin/env python3
"""Writes the sample data files of examples/ (run from anywhere; the files are committed).

    examples/sample.csv                  45 comma-separated records: 25 valid, 17 that
                                         break rules (25 errors) and 3 that raise only
                                         warnings
    examples/sample_fixed.txt            the same 45 records in fixed-length layout (292
                                         characters), and a 46th that only that layout
                                         can hold: a postcode right justified in its field
    examples/sample_structure_error.csv  the first six records, the fourth of which has
                                         lost a comma and so has only 64 fields

Each record is built from one of a few valid leavers' stories and changed where it
is meant to break a rule; the rule it breaks is named beside it. The codes are
those of the sample kit in kit/: the valid records pass every rule with it.
"""
import argparse
import os

FIELDS = [  # name, width, in the order of a record
    ('RECID', 5), ('INSTID', 4), ('LRNID', 13), ('METHOD', 1), ('EMPCIR', 2), ('MODSTUDY', 1),
    ('MAKEDO', 60), ('SIC', 4), ('LOCEMP', 8), ('JOBTITLE', 60), ('SOCTRAK', 5), ('EMPSIZE', 1),
    ('DURATION', 1), ('SALARY', 6), ('QUALREQ', 1), ('EMPIMP', 1), ('CAREER1', 1), ('CAREER2', 1),
    ('CAREER3', 1), ('CAREER4', 1), ('CAREER5', 1), ('CAREER6', 1), ('CAREER7', 1), ('CAREER8', 1),
    ('JOBFND', 1), ('PREVEMP', 1), ('PREVCAT1', 1), ('PREVCAT2', 1), ('PREVCAT3', 1), ('PREVCAT4', 1),
    ('PREVCAT5', 1), ('PREVCAT6', 1), ('NATSTUDY', 1), ('PROFSOCT', 5), ('INSTPROV', 4), ('TYPEQUAL', 2),
    ('SECINT1', 1), ('SECINT2', 1), ('SECINT3', 1), ('SECINT4', 1), ('SECINT5', 1), ('SECINT6', 1),
    ('SECINT7', 1), ('SECINT8', 1), ('EMPPAID', 1), ('FUNDSTDY', 1), ('TCHEMP', 1), ('TEACHSCT', 1),
    ('TEACHPHS', 1), ('INTENT', 1), ('EMPCRSE', 1), ('EMSPNS1', 1), ('EMSPNS2', 1), ('EMSPNS3', 1),
    ('EMSPNS4', 1), ('EMSPNS5', 1), ('APRJAN', 1), ('NHSORG', 1), ('CAREER9', 1), ('CAREER10', 1),
    ('CAREER11', 1), ('CAREER12', 1), ('SECINT9', 1), ('EMPNAME', 60), ('SIC2007', 4),
]
NAMES = [name for name, _ in FIELDS]
INSTITUTION = '0107'


def lrnid(first_twelve):
    """The student identifier with its check digit: weights 1, 3, 7, 9 over twelve characters."""
    weights = [1, 3, 7, 9] * 3
    total = sum(0 if c == 'X' else int(c) * w for c, w in zip(first_twelve, weights))
    r = total % 10
    return first_twelve + str(0 if r == 0 else 10 - r)


def fields(pairs):
    """Values from (names, value) pairs, the names separated by spaces sharing one value."""
    values = {}
    for names, value in pairs:
        for name in names.split():
            values[name] = value
    return values


CAREER_FAMILY = 'CAREER1 CAREER2 CAREER3 CAREER5 CAREER9 CAREER10 CAREER11 CAREER12'
RETIRED = 'CAREER4 CAREER6 CAREER7 CAREER8 SECINT8 EMPPAID'
PREVCATS = 'PREVCAT1 PREVCAT2 PREVCAT3 PREVCAT4 PREVCAT5 PREVCAT6'
SECINT_GROUP = 'SECINT2 SECINT3 SECINT4 SECINT5 SECINT6 SECINT7 SECINT9'
EMSPNS = 'EMSPNS1 EMSPNS2 EMSPNS3 EMSPNS4 EMSPNS5'
NOT_STUDYING = [('MODSTUDY', '3'), ('NATSTUDY SECINT1 FUNDSTDY ' + SECINT_GROUP, 'X'),
                ('PROFSOCT', 'XXXXX'), ('INSTPROV', 'XXXX'), ('TYPEQUAL', 'XX')]
NO_JOB = [('MAKEDO JOBTITLE EMPNAME SIC2007', 'XXXX'), ('LOCEMP', 'XXXXXXXX'), ('SOCTRAK', 'XXXXX'),
          ('SALARY', 'XXXXXX'), ('EMPSIZE DURATION QUALREQ EMPIMP JOBFND PREVEMP NHSORG', 'X'),
          (CAREER_FAMILY + ' ' + PREVCATS, 'X')]
COMMON = [('RECID', '05046'), ('INSTID', INSTITUTION), ('SIC', 'XXXX'), (RETIRED, 'X'), ('APRJAN', '1')]


def employed(method='2', empcir='01'):
    """A full answer from a leaver in paid work and not studying."""
    return fields(COMMON + NOT_STUDYING + [
        ('METHOD', method), ('EMPCIR', empcir),
        ('MAKEDO', 'Software for freight and logistics firms'), ('LOCEMP', 'LS1 4AP'),
        ('JOBTITLE', 'Graduate software developer'), ('SOCTRAK', '21320'), ('EMPSIZE', '3'),
        ('DURATION', '1'), ('SALARY', '026000'), ('QUALREQ', '3'), ('EMPIMP', '1'),
        ('CAREER1 CAREER3 CAREER10', '1'), ('CAREER2 CAREER5 CAREER9 CAREER11 CAREER12', '0'),
        ('JOBFND', '2'), ('PREVEMP', '4'), (PREVCATS, '0'),
        ('TCHEMP', '1'), ('TEACHSCT TEACHPHS', 'X'), ('INTENT', '1'), ('EMPCRSE', '0'), (EMSPNS, 'X'),
        ('NHSORG', '8'), ('EMPNAME', 'Northgate Logistics Software Ltd'), ('SIC2007', '6201'),
    ])


def studying(method='1', empcir='10', mode='1'):
    """A leaver in further study and not working."""
    return fields(COMMON + NO_JOB + [
        ('METHOD', method), ('EMPCIR', empcir), ('MODSTUDY', mode),
        ('NATSTUDY', '1'), ('PROFSOCT', '21120'), ('INSTPROV', '0103'), ('TYPEQUAL', '03'),
        ('SECINT1', 'X'), ('SECINT2 SECINT4', '1'), ('SECINT3 SECINT5 SECINT6 SECINT7 SECINT9', '0'),
        ('FUNDSTDY', '1'), ('TCHEMP', '1'), ('TEACHSCT TEACHPHS', 'X'), ('INTENT', '2'),
        ('EMPCRSE', '0'), (EMSPNS, 'X'),
    ])


def no_response(method='9'):
    """No response: every field that has an X code holds it."""
    return fields(COMMON + NO_JOB + [
        ('METHOD', method), ('EMPCIR', 'XX'), ('MODSTUDY', 'X'),
        ('NATSTUDY SECINT1 FUNDSTDY ' + SECINT_GROUP, 'X'), ('PROFSOCT', 'XXXXX'), ('INSTPROV', 'XXXX'),
        ('TYPEQUAL', 'XX'), ('TCHEMP TEACHSCT TEACHPHS INTENT EMPCRSE ' + EMSPNS, 'X'), ('APRJAN', '2'),
    ])


def teacher(locemp, sector, phase):
    return {**employed(method='5'), 'MAKEDO': 'Secondary school', 'LOCEMP': locemp,
            'JOBTITLE': 'Teacher of mathematics', 'SOCTRAK': '23140', 'EMPSIZE': '2', 'SALARY': '024000',
            'TCHEMP': '3', 'TEACHSCT': sector, 'TEACHPHS': phase, 'NHSORG': '8',
            'EMPNAME': 'St Columba High School', 'SIC2007': '8531'}


def changed(record, **values):
    return {**record, **values}


# (first twelve characters of LRNID, record, what the record shows)
RECORDS = [
    ('100000000001', employed(), 'valid: full-time work, online response'),
    ('100000000002', studying(), 'valid: full-time further study'),
    ('100000000003', no_response(), 'valid: no response (METHOD 9), X codes throughout'),
    ('100000000004', changed(employed(method='1', empcir='02'), SALARY='014000', DURATION='3',
                             MAKEDO='Independent bookshop and cafe', JOBTITLE='Bookseller', SOCTRAK='71110',
                             EMPSIZE='1', QUALREQ='4', EMPIMP='X', LOCEMP='EH1 1YZ', JOBFND='4',
                             EMPNAME='Cannongate Books', SIC2007='4778'),
     'valid: part-time work, the qualification not required'),
    ('100000000005', teacher('BT7 1NN', 'X', '3'), 'valid: a teacher in Northern Ireland, sector left X'),
    ('100000000006', teacher('M13 9PL', '1', '3'), 'valid: a teacher in England'),
    ('100000000007', changed(employed(), LOCEMP='1002', MAKEDO='Bridges, tunnels and rail works',
                             JOBTITLE='Assistant structural engineer', SOCTRAK='21210', SALARY='031000',
                             EMPNAME='Ouvrages Lefevre SA', SIC2007='7112'),
     'valid: working overseas (country code 1002), a comma in a quoted value'),
    ('100000000008', changed(employed(method='6'), **fields([(CAREER_FAMILY, 'X'), ('PREVEMP', 'X'),
                                                                (PREVCATS, 'X'), ('EMPCRSE', '1'),
                                                                ('EMSPNS1 EMSPNS3', '1'),
                                                                ('EMSPNS2 EMSPNS4 EMSPNS5', '0')]),
                             MAKEDO='Accountancy and audit services', JOBTITLE='Trainee accountant',
                             SOCTRAK='24210', LOCEMP='EC1A 1BB', SALARY='028000', EMPNAME='Hart, Lowe and Partners LLP',
                             SIC2007='6920'),
     'valid: a partial response (METHOD 6) leaving whole questions X, sponsored by the employer'),
    ('100000000009', changed(employed(method='3', empcir='03'), **fields([(CAREER_FAMILY, 'X'), ('PREVEMP', '1'),
                                                                          ('PREVCAT2', '1'), ('EMPIMP', 'X'),
                                                                          ('EMPCRSE ' + EMSPNS, 'X')]),
                             MAKEDO='Wedding and portrait photography', JOBTITLE='Freelance photographer',
                             SOCTRAK='34210', EMPSIZE='1', DURATION='5', SALARY='019000', TCHEMP='9', INTENT='9',
                             EMPNAME='Self-employed', SIC2007='7410', LOCEMP='CF10'),
     'valid: self-employed, a short response from a third party (METHOD 3)'),
    ('100000000010', changed(studying(empcir='02', mode='2'), **fields([
        ('MAKEDO', 'Hospital and community health care'), ('LOCEMP', 'NE1 4LP'), ('JOBTITLE', 'Healthcare assistant'),
        ('SOCTRAK', '61450'), ('EMPSIZE', '3'), ('DURATION', '2'), ('SALARY', '017000'), ('QUALREQ', '5'),
        ('EMPIMP', '2'), ('CAREER1 CAREER9', '1'), ('CAREER2 CAREER3 CAREER5 CAREER10 CAREER11 CAREER12', '0'),
        ('JOBFND', '3'), ('PREVEMP', '2'), ('PREVCAT3', '1'), ('PREVCAT1 PREVCAT2 PREVCAT4 PREVCAT5 PREVCAT6', '0'),
        ('NHSORG', '1'), ('EMPNAME', 'Tyneside Hospitals Trust'), ('SIC2007', '8610'), ('PROFSOCT', '22310'),
        ('INSTPROV', '4001'), ('TYPEQUAL', '07'), ('SECINT1', '1'), ('FUNDSTDY', '2'), ('EMPCRSE', '1'),
        ('EMSPNS1 EMSPNS2', '1'), ('EMSPNS3 EMSPNS4 EMSPNS5', '0')])),
     'valid: part-time work and part-time study paid for by the employer'),
    ('100000000011', changed(employed(empcir='15'), SALARY='000000', MAKEDO='Conservation of woodland and wildlife',
                             JOBTITLE='Volunteer ranger', SOCTRAK='41590', EMPSIZE='1', DURATION='6', QUALREQ='5',
                             EMPIMP='3', LOCEMP='YO1 7EP', EMPNAME='Dales Wildlife Trust', SIC2007='9499'),
     'valid: voluntary work, salary 000000'),
    ('100000000012', changed(studying(method='5', empcir='12', mode='3'), **fields(NOT_STUDYING + [
        ('TCHEMP', '2'), ('INTENT', '3')])),
     'valid: unemployed and looking for work, not studying'),
    ('100000000013', no_response(method='8'), 'valid: refused (METHOD 8)'),
    ('100000000014', changed(studying(empcir='13'), INSTPROV='4921', TYPEQUAL='02', FUNDSTDY='4', PROFSOCT='XXXXX'),
     'valid: research abroad (4921) before a job starts'),
    ('XX0000000015', changed(employed(), LRNID=None, LOCEMP='SW1A', MAKEDO='Central government policy',
                             JOBTITLE='Policy adviser', SOCTRAK='24230', SALARY='029000', EMPNAME='Department for Rural Affairs',
                             SIC2007='8411'),
     'valid: a student identifier beginning XX'),
    ('100000000016', changed(employed(), CAREER2='1', PREVEMP='1', PREVCAT1='1', PREVCAT5='1', JOBFND='7'),
     'valid: worked for the employer before, on a placement and an internship'),
    ('100000000017', changed(studying(), SECINT2='0', SECINT9='1', NATSTUDY='3', TYPEQUAL='01', PROFSOCT='23210'),
     'valid: doctorate out of interest in the subject'),
    ('100000000018', changed(employed(method='5'), SALARY='075000', SOCTRAK='22110', MAKEDO='Private medical clinic',
                             JOBTITLE='Junior doctor', NHSORG='2', EMPNAME='Meadowbank Clinic', SIC2007='8621',
                             LOCEMP='B15 2TH'),
     'valid: a salary of exactly 075000'),
    ('100000000019', changed(employed(), LOCEMP='8826', MAKEDO='Wholesale of seeds and feed', JOBTITLE='Sales executive',
                             SOCTRAK='35420', EMPNAME='Ulster Agri Supplies', SIC2007='4711'),
     'valid: Northern Ireland, postcode not known (8826)'),
    ('100000000020', changed(studying(method='7', empcir='11', mode='2'), **fields([(SECINT_GROUP, 'X')]), NATSTUDY='2',
                             TYPEQUAL='04', FUNDSTDY='5'),
     'valid: a partial telephone response (METHOD 7) leaving the study reasons X'),
    ('100000000021', changed(employed(), LOCEMP='G12 8QQ', SALARY='022000'), 'valid'),
    ('100000000022', changed(employed(method='1'), LOCEMP='OX1 2JD', SOCTRAK='21110', MAKEDO='Pharmaceutical research',
                             JOBTITLE='Laboratory chemist', EMPNAME='Isis Therapeutics Ltd', SIC2007='2120'), 'valid'),
    ('100000000023', changed(studying(empcir='16', mode='3'), **fields(NOT_STUDYING)), 'valid: taking time out'),
    ('100000000024', no_response(), 'valid: no response'),
    ('100000000025', changed(employed(empcir='02'), SALARY='012000', LOCEMP='BS1 5TR', DURATION='4'), 'valid'),
    ('100000000026', changed(employed(), INSTID=''), 'broken: INSTID missing (33327)'),
    ('100000000027', changed(employed(), METHOD='0'), 'broken: METHOD 0 is not a code (33332)'),
    ('100000000028', changed(employed(), EMPCIR='XX'), 'broken: EMPCIR XX although METHOD 2 (33337)'),
    ('100000000029', changed(studying(), MODSTUDY='X'), 'broken: MODSTUDY X although METHOD 1 (33341)'),
    ('100000000030', changed(employed(method='5'), TCHEMP='X'), 'broken: TCHEMP X although METHOD 5 (33541)'),
    ('100000000031', changed(employed(), LRNID='1000000000317'), 'broken: LRNID check digit wrong (33335)'),
    ('100000000032', changed(employed(), SALARY='25500'), 'broken: SALARY of five digits (33491)'),
    ('100000000033', changed(employed(), SALARY='025500'), 'warning: SALARY not rounded (33286)'),
    ('100000000034', changed(employed(), SALARY='000900'), 'broken: SALARY below 001000 in paid work (33501)'),
    ('100000000035', changed(employed(), LOCEMP='ZZ9 9ZZ'), 'broken: an outward code not in postcode.csv (33288)'),
    ('100000000036', changed(employed(), LOCEMP='LS1-4AP'), 'broken: a postcode with a hyphen (33288)'),
    ('100000000037', changed(employed(), SOCTRAK=''), 'broken: SOCTRAK missing (33293)'),
    ('100000000038', changed(employed(), PREVEMP='4', PREVCAT2='1'),
     'broken: earlier work for the employer although PREVEMP 4 (33616)'),
    ('100000000039', changed(employed(method='6'), CAREER3='X'),
     'broken: a partial response with one career reason X and the others not (METHOD 6 family rules)'),
    ('100000000040', teacher('M13 9PL', 'X', '3'), 'broken: TEACHSCT X for a teacher outside Northern Ireland (33462)'),
    ('100000000041', changed(employed(), EMPNAME='', SIC2007='62.01'),
     'broken: EMPNAME missing (33662) and SIC2007 not a code (33667)'),
    ('100000000042', changed(studying(method='2', empcir='12', mode='3'), **fields(NOT_STUDYING),
                             JOBTITLE='Sales assistant', SALARY='015000'),
     'broken: unemployed (EMPCIR 12) with a job title and salary (33292, 33493)'),
    ('100000000043', changed(employed(), CAREER4='x'), 'broken: a lower-case x (33350)'),
    ('100000000044', changed(employed(), SALARY='080000'), 'warning: SALARY over 075000 (33285)'),
    ('100000000045', changed(employed(), **fields([('MODSTUDY', '1'), ('NATSTUDY', '1'), ('PROFSOCT', '21320'),
                                                    ('INSTPROV', '0112'), ('TYPEQUAL', '03'), ('SECINT1', '0'),
                                                    (SECINT_GROUP, '0'), ('SECINT2', '1'), ('FUNDSTDY', '1')])),
     'warning: full-time work and full-time study (33497)'),
]

# The fixed-length sample only: a postcode right justified in its field (33288).
FIXED_ONLY = ('100000000046', changed(employed(), LOCEMP=' M1 3BB'), 'broken: LOCEMP right justified (33288)')


def values_of(first_twelve, record):
    record = dict(record)
    if record.get('LRNID') is None:
        record['LRNID'] = lrnid(first_twelve)
    missing = [n for n in NAMES if n not in record]
    assert not missing, missing
    return [record[n] for n in NAMES]


def csv_line(values):
    return ','.join('"%s"' % v if ',' in v else v for v in values)


def fixed_line(values):
    line = ''.join(v.ljust(width)[:width] for v, (_, width) in zip(values, FIELDS))
    assert len(line) == 292
    return line


def write(path, lines):
    with open(path, 'w', newline='\n') as out:
        out.writelines(line + '\n' for line in lines)


def main():
    default_root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'examples'))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--out', metavar='DIR', default=default_root,
                        help='the directory to write the three files to (default: %(default)s)')
    root = parser.parse_args().out
    rows = [values_of(first, record) for first, record, _ in RECORDS]
    write(os.path.join(root, 'sample.csv'), [csv_line(v) for v in rows])
    fixed = rows + [values_of(FIXED_ONLY[0], FIXED_ONLY[1])]
    write(os.path.join(root, 'sample_fixed.txt'), [fixed_line(v) for v in fixed])
    # A lost comma: line 4 runs two fields together and has only 64.
    broken = [csv_line(v) for v in rows[:6]]
    broken[3] = broken[3].replace(',X,X,X,X,', ',X,XX,X,', 1)
    write(os.path.join(root, 'sample_structure_error.csv'), broken)


if __name__ == '__main__':
    main()
